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

# The time every package gives its files and records as its build's: SOURCE_DATE_EPOCH where the
# builder sets it; otherwise the last commit's in a git checkout, or else the date of the newest
# entry of packaging/changelog, the date the release records.
find_program(COMFORT_GIT git)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_COMFORT_SOURCE_DIR)
    set(epoch "")
    if(COMFORT_GIT)
        execute_process(COMMAND "${COMFORT_GIT}" -C "${CPACK_COMFORT_SOURCE_DIR}" log -1 --format=%ct
            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE git_status
            ERROR_QUIET)
        if(NOT git_status EQUAL 0)
            set(epoch "")
        endif()
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
        include("${CMAKE_CURRENT_LIST_DIR}/changelog_date.cmake")
        comfort_changelog_epoch("${CPACK_COMFORT_SOURCE_DIR}/packaging/changelog" epoch)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()

# The source tarball (make package_source) holds what git tracks, as it stands in the work tree:
# the tracked files are copied to a folder of their own and only that folder is packed, so
# build folders, editor files and anything else untracked stay out whatever their names.
if(DEFINED CPACK_INSTALLED_DIRECTORIES AND CPACK_COMFORT_SOURCE_DIR)
    if(COMFORT_GIT)
        # With the mode git records, so that the tarball's modes are not the checkout's umask.
        execute_process(COMMAND "${COMFORT_GIT}" -C "${CPACK_COMFORT_SOURCE_DIR}" -c core.quotePath=off ls-files --stage
            OUTPUT_VARIABLE tracked RESULT_VARIABLE git_status ERROR_QUIET)
    endif()
    if(COMFORT_GIT AND git_status EQUAL 0)
        set(stage "${CPACK_COMFORT_BINARY_DIR}/packaging/source-tree")
        file(REMOVE_RECURSE "${stage}")
        file(MAKE_DIRECTORY "${stage}")
        # One name a line (the project's names hold no semicolons, newlines or quotes).
        string(REPLACE "\n" ";" tracked "${tracked}")
        set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        foreach(entry IN LISTS tracked)
            # "<mode> <object> <stage>\t<path>"
            if(NOT entry MATCHES "^([0-7]+) [0-9a-f]+ [0-9]+\t(.*)$")
                continue()
            endif()
            set(mode "${CMAKE_MATCH_1}")
            set(path "${CMAKE_MATCH_2}")
            if(NOT EXISTS "${CPACK_COMFORT_SOURCE_DIR}/${path}")
                continue()  # deleted from the work tree but not yet from git
            endif()
            set(permissions ${readable})
            if(mode STREQUAL "100755")
                list(APPEND permissions OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
            endif()
            get_filename_component(folder "${stage}/${path}" DIRECTORY)
            file(COPY "${CPACK_COMFORT_SOURCE_DIR}/${path}" DESTINATION "${folder}"
                FILE_PERMISSIONS ${permissions})
        endforeach()
        file(CHMOD_RECURSE "${stage}" DIRECTORY_PERMISSIONS ${readable} OWNER_EXECUTE
            GROUP_EXECUTE WORLD_EXECUTE)
        set(CPACK_INSTALLED_DIRECTORIES "${stage};/")
        set(CPACK_IGNORE_FILES "")
    else()
        message(STATUS "Not a git checkout: the source tarball holds the source folder without "
            "its build/ and .git folders")
    endif()
endif()
