# Makes the folder BUNDLE: the program EXECUTABLE, and in "Tarvelle Libs" the Qt libraries and
# the libraries that come with them, the X11 platform plugin PLATFORM_PLUGIN, and a qt.conf that
# points Qt at that plugin. The system's C and C++ runtimes and its X11 and graphics libraries
# stay with the system.

find_program(PATCHELF patchelf REQUIRED)

set(libs "${BUNDLE}/Tarvelle Libs")
set(platforms "${libs}/plugins/platforms")
file(REMOVE_RECURSE "${BUNDLE}")
file(MAKE_DIRECTORY "${platforms}")

file(COPY "${EXECUTABLE}" DESTINATION "${BUNDLE}")
file(COPY "${PLATFORM_PLUGIN}" DESTINATION "${platforms}")
file(WRITE "${BUNDLE}/qt.conf" "[Paths]\nPlugins = Tarvelle Libs/plugins\n")

file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${EXECUTABLE}"
    MODULES "${PLATFORM_PLUGIN}"
    RESOLVED_DEPENDENCIES_VAR dependencies
    UNRESOLVED_DEPENDENCIES_VAR missing
    PRE_INCLUDE_REGEXES
        "^libQt6" "^libicu" "^libdouble-conversion" "^libpcre2-16" "^libb2" "^libmd4c"
        "^libxcb-(cursor|icccm|image|keysyms|render-util|util)" "^libxkbcommon"
    PRE_EXCLUDE_REGEXES ".*")
if(missing)
    message(FATAL_ERROR "Libraries not found: ${missing}")
endif()

foreach(library IN LISTS dependencies)
    file(COPY "${library}" DESTINATION "${libs}" FOLLOW_SYMLINK_CHAIN)
endforeach()

# Each bundled library, and the plugin, finds the others in the bundle first.
file(GLOB bundled "${libs}/*.so*")
foreach(library IN LISTS bundled)
    if(NOT IS_SYMLINK "${library}")
        execute_process(COMMAND "${PATCHELF}" --set-rpath "$ORIGIN" "${library}"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
get_filename_component(plugin_name "${PLATFORM_PLUGIN}" NAME)
execute_process(COMMAND "${PATCHELF}" --set-rpath "$ORIGIN/../.." "${platforms}/${plugin_name}"
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Bundle made in ${BUNDLE}")
