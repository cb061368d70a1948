# Where make install keeps what one install wrote, read by packaging/make_install.cmake and
# packaging/uninstall.cmake: one record for each DESTDIR and PREFIX, in the build folder,
# named by a hash of the two. Gives destdir and prefix as absolute paths (destdir may be empty),
# the record's path in record, and the folder of all records in records.
#   cmake -DBUILD=build/release -DPREFIX=/usr/local [-DDESTDIR=/tmp/stage] -P ...
if(NOT BUILD OR NOT PREFIX)
    message(FATAL_ERROR "BUILD and PREFIX must be given")
endif()
get_filename_component(build "${BUILD}" ABSOLUTE)
get_filename_component(prefix "${PREFIX}" ABSOLUTE)
set(destdir "")
if(NOT "${DESTDIR}" STREQUAL "")
    get_filename_component(destdir "${DESTDIR}" ABSOLUTE)
    if(destdir STREQUAL "/")
        set(destdir "")
    endif()
endif()
set(records "${build}/installs")
string(SHA1 key "${destdir}\n${prefix}")
set(record "${records}/${key}.txt")
