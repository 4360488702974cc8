# The walls between the subsystems, proved on probe trees built with cmake/PmSubsystem.cmake:
#   cmake -DPM_ROOT=<source dir> -DWORK=<scratch dir> -DWALL=<case> -P CheckWalls.cmake
# Each case writes a small tree of subsystems (b below a below c), configures it and, where the
# wall is a compile wall, builds a probe file that must not compile beside one that must.
# Cases:
#   undeclared   c includes a header of b, which it does not name: the configuration fails
#   ui-relative  a core file includes its own ui header as "ui/x.h": the configuration fails
#   ui-named     a core file includes "<subsystem>/ui/x.h": the configuration fails
#   climbing     a file includes "../x.h": the configuration fails
#   private      what a library uses inside (a uses b in its .cpp only) is not visible to its
#                users: a probe that links pm_a and includes "b/B.h" does not compile
#   public       a dependency its header needs is visible to its users: that probe compiles
cmake_minimum_required(VERSION 3.25)

set(tree ${WORK}/${WALL})
file(REMOVE_RECURSE ${tree})
file(MAKE_DIRECTORY ${tree}/src/a/ui ${tree}/src/b ${tree}/src/c)

file(WRITE ${tree}/src/b/B.h "#pragma once\ninline int B() { return 2; }\n")
file(WRITE ${tree}/src/b/B.cpp "#include \"b/B.h\"\nint BLinked() { return B(); }\n")
set(a_header "#pragma once\nint A();\n")
set(a_source "#include \"a/A.h\"\n#include \"b/B.h\"\nint A() { return B(); }\n")
set(c_source "#include \"c/C.h\"\n#include \"a/A.h\"\nint C() { return A(); }\n")
set(probe "")
set(expect_configure_error "")
set(expect_probe_compiles "")

if(WALL STREQUAL "undeclared")
    set(c_source "#include \"c/C.h\"\n#include \"b/B.h\"\nint C() { return B(); }\n")
    set(expect_configure_error "is not among the subsystems it names")
elseif(WALL STREQUAL "ui-relative")
    set(a_source "#include \"a/A.h\"\n#include \"ui/AWindow.h\"\nint A() { return 1; }\n")
    set(expect_configure_error "uses no window code")
elseif(WALL STREQUAL "ui-named")
    set(a_source "#include \"a/A.h\"\n#include \"a/ui/AWindow.h\"\nint A() { return 1; }\n")
    set(expect_configure_error "uses no window code")
elseif(WALL STREQUAL "climbing")
    set(c_source "#include \"c/C.h\"\n#include \"../b/B.h\"\nint C() { return B(); }\n")
    set(expect_configure_error "by a relative path")
elseif(WALL STREQUAL "private")
    set(probe "#include \"b/B.h\"\nint Probe() { return B(); }\n")
    set(expect_probe_compiles FALSE)
elseif(WALL STREQUAL "public")
    set(a_header "#pragma once\n#include \"b/B.h\"\nint A();\n")
    set(probe "#include \"b/B.h\"\nint Probe() { return B(); }\n")
    set(expect_probe_compiles TRUE)
else()
    message(FATAL_ERROR "unknown wall '${WALL}'")
endif()

file(WRITE ${tree}/src/a/A.h "${a_header}")
file(WRITE ${tree}/src/a/A.cpp "${a_source}")
file(WRITE ${tree}/src/a/ui/AWindow.h "#pragma once\ninline int AWindow() { return 3; }\n")
file(WRITE ${tree}/src/a/ui/AWindow.cpp "#include \"a/ui/AWindow.h\"\nint AShown() { return AWindow(); }\n")
file(WRITE ${tree}/src/c/C.h "#pragma once\nint C();\n")
file(WRITE ${tree}/src/c/C.cpp "${c_source}")
# The control beside the probe: a user of pm_a always sees a's own headers.
file(WRITE ${tree}/control.cpp "#include \"a/A.h\"\nint Control() { return A(); }\n")
file(WRITE ${tree}/probe.cpp "${probe}")
file(WRITE ${tree}/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(walls CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
list(APPEND CMAKE_MODULE_PATH \"${PM_ROOT}/cmake\")
include(PmSubsystem)
set(PM_SOURCE_ROOT \${CMAKE_CURRENT_SOURCE_DIR}/src)
pm_subsystem(b)
pm_subsystem(a DEPS b)
pm_subsystem(c DEPS a)
add_library(control OBJECT control.cpp)
target_link_libraries(control PRIVATE pm_a)
add_library(probe OBJECT probe.cpp)
target_link_libraries(probe PRIVATE pm_a)
")

execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${tree}/build -G Ninja
                RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(expect_configure_error)
    if(configured EQUAL 0)
        message(FATAL_ERROR "${WALL}: the tree configured, but the wall should have stopped it")
    endif()
    string(REGEX REPLACE "[ \n]+" " " flat "${err}")
    if(NOT flat MATCHES "${expect_configure_error}")
        message(FATAL_ERROR "${WALL}: the configuration failed for another reason:\n${err}")
    endif()
    message(STATUS "${WALL}: stopped as it should be")
    return()
endif()
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "${WALL}: the tree does not configure:\n${out}\n${err}")
endif()
foreach(target pm_c pm_a_ui control)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${tree}/build --target ${target}
                    RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT built EQUAL 0)
        message(FATAL_ERROR "${WALL}: ${target} must build:\n${out}\n${err}")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${tree}/build --target probe
                RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(expect_probe_compiles AND NOT built EQUAL 0)
    message(FATAL_ERROR "${WALL}: the probe must compile:\n${out}\n${err}")
endif()
if(NOT expect_probe_compiles)
    if(built EQUAL 0)
        message(FATAL_ERROR "${WALL}: the probe compiled, but the wall should have stopped it")
    endif()
    if(NOT out MATCHES "b/B.h")
        message(FATAL_ERROR "${WALL}: the probe failed for another reason:\n${out}\n${err}")
    endif()
endif()
message(STATUS "${WALL}: holds")
