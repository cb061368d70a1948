# make install: cmake --install under PREFIX (and DESTDIR), with a record of the files it writes
# and of the folders it makes, which make uninstall with the same PREFIX and DESTDIR takes away
# again, and nothing else: a folder that was there before stays.
include("${CMAKE_CURRENT_LIST_DIR}/install_record.cmake")

# What the install writes: the same install into a scratch folder lists it in its manifest.
set(probe "${build}/packaging/install-probe")
file(REMOVE_RECURSE "${probe}")
set(ENV{DESTDIR} "${probe}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
file(STRINGS "${build}/install_manifest.txt" files)
file(REMOVE_RECURSE "${probe}")

# The folders it will make: every folder of those files, up to the first that is there already.
# A reinstall keeps what an earlier one into the same place recorded.
set(folders "")
if(EXISTS "${record}")
    file(STRINGS "${record}" earlier)
    foreach(line IN LISTS earlier)
        if(line MATCHES "^file (.*)")
            list(APPEND files "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^folder (.*)")
            list(APPEND folders "${CMAKE_MATCH_1}")
        endif()
    endforeach()
endif()
foreach(file IN LISTS files)
    get_filename_component(folder "${destdir}${file}" DIRECTORY)
    while(NOT IS_DIRECTORY "${folder}" AND NOT folder STREQUAL "")
        list(APPEND folders "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES files)
list(REMOVE_DUPLICATES folders)

# Written before the install, so that one that fails half-way can be taken back as well.
set(text "destdir ${destdir}\nprefix ${prefix}\n")
foreach(file IN LISTS files)
    string(APPEND text "file ${file}\n")
endforeach()
foreach(folder IN LISTS folders)
    string(APPEND text "folder ${folder}\n")
endforeach()
file(WRITE "${record}" "${text}")

set(ENV{DESTDIR} "${destdir}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed; make uninstall with the same PREFIX and "
        "DESTDIR takes back what it wrote")
endif()
