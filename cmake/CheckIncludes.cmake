# Fails when a source names a header by a path from its own folder ("../x.h", "sub/x.h"): such an
# include is found beside the file, past the folder of links that keeps a room to the headers
# it may use. Run with -DSOURCES=<list> -DSTAMP=<file>.
cmake_minimum_required(VERSION 3.25)
set(top_folders app commands find framework output pages)
foreach(source IN LISTS SOURCES)
    file(STRINGS ${source} includes REGEX "^#include \"[^\"]*/")
    foreach(include IN LISTS includes)
        string(REGEX REPLACE "^#include \"([^/]*)/.*" "\\1" first "${include}")
        if(NOT first IN_LIST top_folders)
            message(FATAL_ERROR "${source}: ${include}: name the header by its path from src/")
        endif()
    endforeach()
endforeach()
file(TOUCH ${STAMP})
