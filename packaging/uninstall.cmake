# make uninstall: removes the files the last install wrote, as its manifest lists them (under
# DESTDIR when that is set, as for the install), then the program's own folders left empty:
# those named comfort-advisor below the prefix, and those within them. Folders the program
# shares with others, such as bin/ and man1/, stay, and so does the prefix.
#   DESTDIR=... cmake -DMANIFEST=build/release/install_manifest.txt -P packaging/uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist (make install writes it)")
endif()
file(STRINGS "${MANIFEST}" installed)
if(NOT installed)
    message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} lists no file")
endif()

# The prefix: the longest folder that holds every file.
list(GET installed 0 root)
get_filename_component(root "${root}" DIRECTORY)
foreach(path IN LISTS installed)
    string(FIND "${path}" "${root}/" at)
    while(NOT at EQUAL 0 AND NOT root STREQUAL "")
        get_filename_component(root "${root}" DIRECTORY)
        if(root STREQUAL "/")
            set(root "")
        endif()
        string(FIND "${path}" "${root}/" at)
    endwhile()
endforeach()

set(folders "")
foreach(listed IN LISTS installed)
    set(path "$ENV{DESTDIR}${listed}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        message(STATUS "Removing: ${path}")
        file(REMOVE "${path}")
    endif()
    # The file's folders, nearest first, up to the one named comfort-advisor.
    string(LENGTH "${root}/" skip)
    string(SUBSTRING "${listed}" ${skip} -1 folder)
    get_filename_component(folder "${folder}" DIRECTORY)
    while(folder MATCHES "(^|/)comfort-advisor(/|$)")
        list(APPEND folders "$ENV{DESTDIR}${root}/${folder}")
        get_filename_component(name "${folder}" NAME)
        if(name STREQUAL "comfort-advisor")
            break()
        endif()
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()
# Deepest first, so that a folder is empty by the time its turn comes.
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
    file(GLOB left "${folder}/*" "${folder}/.*")
    if(IS_DIRECTORY "${folder}" AND NOT left)
        message(STATUS "Removing: ${folder}/")
        file(REMOVE_RECURSE "${folder}")  # empty, as just seen
    endif()
endforeach()
file(REMOVE "${MANIFEST}")
