# pm_subsystem(<name> [DEPS <subsystem>...] [UI_DEPS <subsystem>...] [QT <component>...]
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
# directories. So a core library cannot include a ui header, and an include of a subsystem
# that is not named in DEPS fails the build.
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

# Fails the configuration when a source reaches around the staged headers with a relative path.
function(_pm_check_relative_includes name)
    foreach(file IN LISTS ARGN)
        file(STRINGS ${file} escapes REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
        if(escapes)
            message(FATAL_ERROR "${file} (subsystem ${name}) includes by a relative path: "
                                "include headers as \"<subsystem>/<file>.h\"")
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
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM" "DEPS;UI_DEPS;QT;UI_QT;LIBS;UI_LIBS")
    set(dir ${PM_SOURCE_ROOT}/${name})
    if(NOT IS_DIRECTORY ${dir})
        return()
    endif()

    file(GLOB core_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    _pm_check_relative_includes(${name} ${core_sources})
    _pm_stage_headers(${dir} ${PM_STAGE_DIR}/${name} ${name})
    _pm_library(pm_${name} scope "${core_sources}" ${PM_STAGE_DIR}/${name})
    target_link_libraries(pm_${name} ${scope} Qt6::Core)
    target_compile_definitions(pm_${name} ${scope} QT_NO_KEYWORDS)
    foreach(dep IN LISTS arg_DEPS)
        if(TARGET pm_${dep})
            target_link_libraries(pm_${name} ${scope} pm_${dep})
        endif()
    endforeach()
    foreach(component IN LISTS arg_QT)
        target_link_libraries(pm_${name} ${scope} Qt6::${component})
    endforeach()
    if(arg_LIBS)
        target_link_libraries(pm_${name} ${scope} ${arg_LIBS})
    endif()
    set_property(GLOBAL APPEND PROPERTY PM_CORE_LIBRARIES pm_${name})
    set(program_library pm_${name})

    if(IS_DIRECTORY ${dir}/ui)
        file(GLOB ui_sources CONFIGURE_DEPENDS ${dir}/ui/*.cpp ${dir}/ui/*.h ${dir}/ui/*.qrc)
        _pm_check_relative_includes(${name}_ui ${ui_sources})
        file(MAKE_DIRECTORY ${PM_STAGE_DIR}/${name}_ui/${name})
        if(NOT EXISTS ${PM_STAGE_DIR}/${name}_ui/${name}/ui)
            file(CREATE_LINK ${dir}/ui ${PM_STAGE_DIR}/${name}_ui/${name}/ui SYMBOLIC)
        endif()
        _pm_library(pm_${name}_ui ui_scope "${ui_sources}" ${PM_STAGE_DIR}/${name}_ui)
        target_link_libraries(pm_${name}_ui ${ui_scope} pm_${name} Qt6::Gui Qt6::Widgets)
        foreach(dep IN LISTS arg_UI_DEPS)
            if(TARGET pm_${dep}_ui)
                target_link_libraries(pm_${name}_ui ${ui_scope} pm_${dep}_ui)
            elseif(TARGET pm_${dep})
                target_link_libraries(pm_${name}_ui ${ui_scope} pm_${dep})
            endif()
        endforeach()
        foreach(component IN LISTS arg_UI_QT)
            target_link_libraries(pm_${name}_ui ${ui_scope} Qt6::${component})
        endforeach()
        if(arg_UI_LIBS)
            target_link_libraries(pm_${name}_ui ${ui_scope} ${arg_UI_LIBS})
        endif()
        set_property(GLOBAL APPEND PROPERTY PM_UI_LIBRARIES pm_${name}_ui)
        set(program_library pm_${name}_ui)
    endif()

    if(arg_PROGRAM)
        set(main ${dir}/main.cpp)
        if(IS_DIRECTORY ${dir}/ui AND EXISTS ${dir}/ui/main.cpp)
            set(main ${dir}/ui/main.cpp)
        endif()
        if(EXISTS ${main})
            add_executable(${arg_PROGRAM} ${main})
            target_link_libraries(${arg_PROGRAM} PRIVATE ${program_library})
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
