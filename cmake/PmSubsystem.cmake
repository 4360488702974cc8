# pm_subsystem(<name> [NO_QT] [DEPS <subsystem>...] [UI_DEPS <subsystem>...] [QT <component>...]
#              [UI_QT <component>...] [LIBS <target>...] [UI_LIBS <target>...]
#              [PROGRAM <program name>])
#
# Builds src/<name>/ into the library pm_<name> and, when src/<name>/ui/ exists, src/<name>/ui/
# into pm_<name>_ui. DEPS names the window-free subsystems pm_<name> uses; UI_DEPS the ui
# libraries pm_<name>_ui uses besides its own core library (which it always uses). A folder
# that does not exist yet is skipped, one holding only headers becomes a header-only library,
# and a dependency on a subsystem that does not exist (yet) is left out.
#
# Each library sees only the headers of itself and of what it uses: its headers are staged
# under the build tree as symbolic links (<stage>/<name>/<name>/*.h for the core library,
# <stage>/<name>_ui/<name>/ui for the ui library), and only those staged folders are include
# directories. A subsystem it uses is linked PUBLIC only when one of its own headers includes a
# header of that subsystem, PRIVATE otherwise: what a library uses inside stays inside.
#
# The configuration also reads every quoted #include of a subsystem's files and fails when one
# names a subsystem the library does not use (core files: itself and DEPS; window files: also
# UI_DEPS), when a core file reaches into a ui/ folder (its own "ui/x.h" by the relative name,
# or "<subsystem>/ui/x.h"), or when an include climbs out with "../". tests/walls proves each
# rule on probe trees.
#
# NO_QT: the core library does not link Qt (it builds without it, as the serial layer does for
# Windows). A source named *Win32.cpp is built only for Windows, one named *Posix.cpp only for
# the other systems: one file per platform behind one header.
#
# A src/<name>/main.cpp is not part of the library: with PROGRAM it becomes that program,
# linked against the library (the ui library when there is one).
set(PM_STAGE_DIR ${CMAKE_BINARY_DIR}/staged-include)

function(_pm_stage_headers folder stage_root subpath)
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
    file(MAKE_DIRECTORY ${stage_root}/${subpath})
    foreach(header IN LISTS headers)
        get_filename_component(leaf ${header} NAME)
        if(NOT EXISTS ${stage_root}/${subpath}/${leaf})
            file(CREATE_LINK ${header} ${stage_root}/${subpath}/${leaf} SYMBOLIC)
        endif()
    endforeach()
endfunction()

# The subsystems: every folder under src/.
function(_pm_subsystem_names out)
    file(GLOB entries LIST_DIRECTORIES true RELATIVE ${PM_SOURCE_ROOT} ${PM_SOURCE_ROOT}/*)
    set(names "")
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY ${PM_SOURCE_ROOT}/${entry})
            list(APPEND names ${entry})
        endif()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# The subsystems the quoted includes of these files name ("<subsystem>/...").
function(_pm_included_subsystems out)
    _pm_subsystem_names(known)
    set(found "")
    foreach(file IN LISTS ARGN)
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*" "\\1" sub
                                 "${line}")
            if(sub IN_LIST known)
                list(APPEND found ${sub})
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES found)
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Fails the configuration when a file of subsystem `name` (kind core or ui) includes by a
# relative path, reaches into a ui/ folder from a core file, or names a subsystem outside
# `allowed`.
function(_pm_check_includes name kind allowed)
    _pm_subsystem_names(known)
    foreach(file IN LISTS ARGN)
        file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header
                                 "${line}")
            if(header MATCHES "^\\.\\./")
                message(SEND_ERROR "${file} (subsystem ${name}) includes \"${header}\" by a "
                                    "relative path: include headers as \"<subsystem>/<file>.h\"")
            endif()
            if(kind STREQUAL "core" AND header MATCHES "^([A-Za-z0-9_]+/)?ui/")
                message(SEND_ERROR "${file} (subsystem ${name}) includes \"${header}\": a core "
                                    "file uses no window code")
            endif()
            if(header MATCHES "^([A-Za-z0-9_]+)/")
                set(sub ${CMAKE_MATCH_1})
                if(sub IN_LIST known AND NOT sub IN_LIST allowed)
                    message(SEND_ERROR "${file} (subsystem ${name}) includes \"${header}\", but "
                                        "${sub} is not among the subsystems it names (${allowed})")
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()

# Links `target` to the libraries of the subsystems `deps`: PUBLIC those its headers include,
# PRIVATE the others (INTERFACE for a header-only library).
function(_pm_link_deps target scope headers_included)
    foreach(lib IN LISTS ARGN)
        string(REGEX REPLACE "^pm_" "" sub ${lib})
        string(REGEX REPLACE "_ui$" "" sub ${sub})
        if(scope STREQUAL "INTERFACE")
            target_link_libraries(${target} INTERFACE ${lib})
        elseif(sub IN_LIST headers_included)
            target_link_libraries(${target} PUBLIC ${lib})
        else()
            target_link_libraries(${target} PRIVATE ${lib})
        endif()
    endforeach()
endfunction()

function(_pm_library target kind sources include_dir)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.(cpp|qrc)$")
    if(compiled)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${include_dir})
        set(${kind} PUBLIC PARENT_SCOPE)
    else()
        add_library(${target} INTERFACE ${sources})
        target_include_directories(${target} INTERFACE ${include_dir})
        set(${kind} INTERFACE PARENT_SCOPE)
    endif()
endfunction()

function(pm_subsystem name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_QT" "PROGRAM" "DEPS;UI_DEPS;QT;UI_QT;LIBS;UI_LIBS")
    set(dir ${PM_SOURCE_ROOT}/${name})
    if(NOT IS_DIRECTORY ${dir})
        return()
    endif()

    file(GLOB core_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    if(WIN32)
        list(FILTER core_sources EXCLUDE REGEX "Posix\\.cpp$")
    else()
        list(FILTER core_sources EXCLUDE REGEX "Win32\\.cpp$")
    endif()
    file(GLOB core_headers CONFIGURE_DEPENDS ${dir}/*.h)
    _pm_check_includes(${name} core "${name};${arg_DEPS}" ${core_sources})
    _pm_included_subsystems(core_public ${core_headers})
    _pm_stage_headers(${dir} ${PM_STAGE_DIR}/${name} ${name})
    _pm_library(pm_${name} scope "${core_sources}" ${PM_STAGE_DIR}/${name})
    if(NOT arg_NO_QT)
        target_link_libraries(pm_${name} ${scope} Qt6::Core)
        target_compile_definitions(pm_${name} ${scope} QT_NO_KEYWORDS)
    endif()
    set(core_dep_libraries "")
    foreach(dep IN LISTS arg_DEPS)
        if(TARGET pm_${dep})
            list(APPEND core_dep_libraries pm_${dep})
        endif()
    endforeach()
    _pm_link_deps(pm_${name} ${scope} "${core_public}" ${core_dep_libraries})
    foreach(component IN LISTS arg_QT)
        target_link_libraries(pm_${name} ${scope} Qt6::${component})
    endforeach()
    if(arg_LIBS)
        target_link_libraries(pm_${name} ${scope} ${arg_LIBS})
    endif()
    set_property(GLOBAL APPEND PROPERTY PM_CORE_LIBRARIES pm_${name})
    set(program_library pm_${name})
    set(program_deps ${core_dep_libraries})

    if(IS_DIRECTORY ${dir}/ui)
        file(GLOB ui_sources CONFIGURE_DEPENDS ${dir}/ui/*.cpp ${dir}/ui/*.h ${dir}/ui/*.qrc)
        file(GLOB ui_checked CONFIGURE_DEPENDS ${dir}/ui/*.cpp ${dir}/ui/*.h)
        file(GLOB ui_headers CONFIGURE_DEPENDS ${dir}/ui/*.h)
        _pm_check_includes(${name}_ui ui "${name};${arg_DEPS};${arg_UI_DEPS}" ${ui_checked})
        _pm_included_subsystems(ui_public ${ui_headers})
        file(MAKE_DIRECTORY ${PM_STAGE_DIR}/${name}_ui/${name})
        if(NOT EXISTS ${PM_STAGE_DIR}/${name}_ui/${name}/ui)
            file(CREATE_LINK ${dir}/ui ${PM_STAGE_DIR}/${name}_ui/${name}/ui SYMBOLIC)
        endif()
        _pm_library(pm_${name}_ui ui_scope "${ui_sources}" ${PM_STAGE_DIR}/${name}_ui)
        target_link_libraries(pm_${name}_ui ${ui_scope} pm_${name} Qt6::Gui Qt6::Widgets)
        # Window files may use what the core files use, and the UI_DEPS (their window libraries
        # where they have one).
        set(ui_dep_libraries ${core_dep_libraries})
        foreach(dep IN LISTS arg_UI_DEPS)
            if(TARGET pm_${dep}_ui)
                list(APPEND ui_dep_libraries pm_${dep}_ui)
            elseif(TARGET pm_${dep})
                list(APPEND ui_dep_libraries pm_${dep})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES ui_dep_libraries)
        _pm_link_deps(pm_${name}_ui ${ui_scope} "${ui_public}" ${ui_dep_libraries})
        foreach(component IN LISTS arg_UI_QT)
            target_link_libraries(pm_${name}_ui ${ui_scope} Qt6::${component})
        endforeach()
        if(arg_UI_LIBS)
            target_link_libraries(pm_${name}_ui ${ui_scope} ${arg_UI_LIBS})
        endif()
        set_property(GLOBAL APPEND PROPERTY PM_UI_LIBRARIES pm_${name}_ui)
        set(program_library pm_${name}_ui)
        set(program_deps ${ui_dep_libraries})
    endif()

    if(arg_PROGRAM)
        set(main ${dir}/main.cpp)
        if(IS_DIRECTORY ${dir}/ui AND EXISTS ${dir}/ui/main.cpp)
            set(main ${dir}/ui/main.cpp)
        endif()
        if(EXISTS ${main})
            add_executable(${arg_PROGRAM} ${main})
            # main.cpp is a file of the subsystem: it may use what the library uses.
            target_link_libraries(${arg_PROGRAM} PRIVATE ${program_library} ${program_deps})
            set_target_properties(${arg_PROGRAM} PROPERTIES
                RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
            # Test programs that start it are built after it (tests/CMakeLists.txt).
            if(program_library STREQUAL pm_${name}_ui)
                set_property(GLOBAL APPEND PROPERTY PM_UI_PROGRAMS ${arg_PROGRAM})
            else()
                set_property(GLOBAL APPEND PROPERTY PM_CORE_PROGRAMS ${arg_PROGRAM})
            endif()
        endif()
    endif()
endfunction()
