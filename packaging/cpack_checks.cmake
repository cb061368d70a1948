# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).

if(CPACK_GENERATOR STREQUAL "DEB")
    # CPack would quietly leave Depends empty without dpkg-shlibdeps: stop and say why instead.
    find_program(SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
    if(NOT SHLIBDEPS_EXECUTABLE OR NOT EXISTS "${SHLIBDEPS_EXECUTABLE}")
        message(FATAL_ERROR "dpkg-shlibdeps is not installed (Debian package dpkg-dev), so the "
            "package's Depends cannot be computed from the executable. Install dpkg-dev and run "
            "cpack again.")
    endif()
endif()

# The source tarball (make package_source) holds what git tracks, as it stands in the work tree:
# the tracked files are copied to a folder of their own and only that folder is packed, so
# build folders, editor files and anything else untracked stay out whatever their names.
if(DEFINED CPACK_INSTALLED_DIRECTORIES AND CPACK_COMFORT_SOURCE_DIR)
    find_program(COMFORT_GIT git)
    if(COMFORT_GIT)
        execute_process(COMMAND "${COMFORT_GIT}" -C "${CPACK_COMFORT_SOURCE_DIR}" -c core.quotePath=off ls-files
            OUTPUT_VARIABLE tracked RESULT_VARIABLE git_status ERROR_QUIET)
    endif()
    if(COMFORT_GIT AND git_status EQUAL 0)
        set(stage "${CPACK_COMFORT_BINARY_DIR}/packaging/source-tree")
        file(REMOVE_RECURSE "${stage}")
        file(MAKE_DIRECTORY "${stage}")
        # One name a line (the project's names hold no semicolons, newlines or quotes).
        string(REPLACE "\n" ";" tracked "${tracked}")
        foreach(path IN LISTS tracked)
            if(path STREQUAL "" OR NOT EXISTS "${CPACK_COMFORT_SOURCE_DIR}/${path}")
                continue()  # deleted from the work tree but not yet from git
            endif()
            get_filename_component(folder "${stage}/${path}" DIRECTORY)
            file(COPY "${CPACK_COMFORT_SOURCE_DIR}/${path}" DESTINATION "${folder}")
        endforeach()
        set(CPACK_INSTALLED_DIRECTORIES "${stage};/")
        set(CPACK_IGNORE_FILES "")
    else()
        message(STATUS "Not a git checkout: the source tarball holds the source folder without "
            "its build/ and .git folders")
    endif()
endif()
