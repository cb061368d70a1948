# Makes the source tarball, comfort-advisor-<version>.tar.gz, of the tree cpack staged from
# packaging/cpack_checks.cmake (the generator External runs it). Its entries come sorted by name,
# owned by root, with the time SOURCE_DATE_EPOCH gives, and gzip records no name or time, so that
# the same files make the same tarball. That takes GNU tar; elsewhere cmake -E tar packs the
# files in the same order and with the same time, but owned by whoever packs them.
set(name "${CPACK_PACKAGE_FILE_NAME}")
set(top "${CPACK_TOPLEVEL_DIRECTORY}")
set(tarball "${top}/${name}.tar.gz")
file(REMOVE "${tarball}")
# The top folder cpack made with the builder's umask; the rest was staged with fixed modes.
file(CHMOD "${top}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_program(COMFORT_TAR NAMES gtar tar)
find_program(COMFORT_GZIP gzip)
set(gnu_tar "")
if(COMFORT_TAR AND COMFORT_GZIP)
    execute_process(COMMAND "${COMFORT_TAR}" --version OUTPUT_VARIABLE gnu_tar ERROR_QUIET)
endif()
if(gnu_tar MATCHES "GNU tar")
    execute_process(
        COMMAND "${COMFORT_TAR}" --sort=name --format=gnu "--mtime=@$ENV{SOURCE_DATE_EPOCH}"
            --owner=0 --group=0 --numeric-owner -C "${top}" -cf - "${name}"
        COMMAND "${COMFORT_GZIP}" -9 -n
        OUTPUT_FILE "${tarball}"
        RESULT_VARIABLE status)
else()
    file(GLOB_RECURSE files RELATIVE "${top}" "${top}/${name}/*")
    list(SORT files)
    string(REPLACE ";" "\n" list "${files}")
    file(WRITE "${top}/files.txt" "${list}\n")
    # The time SOURCE_DATE_EPOCH gives, in a form cmake -E tar reads.
    string(TIMESTAMP time "%Y-%m-%d %H:%M:%S UTC" UTC)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar czf "${tarball}" "--mtime=${time}"
            "--files-from=${top}/files.txt"
        WORKING_DIRECTORY "${top}" RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not make ${tarball}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${tarball}")
