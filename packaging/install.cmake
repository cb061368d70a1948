# Installation and the Debian package.
#
# The program reads its pictures from the current folder, so the command in bin/ is a small
# launcher that changes into the installed picture folder and starts the real executable from
# libexec/. The launcher finds both relative to its own location, so the installed tree can be
# moved anywhere.

include(GNUInstallDirs)

# The folders an install makes are 755 whatever the builder's umask, so that every package of the
# same source holds the same modes.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

set(COMFORT_PICTURE_DIR "${CMAKE_INSTALL_DATADIR}/comfort-advisor")
set(COMFORT_EXECUTABLE_DIR "${CMAKE_INSTALL_LIBEXECDIR}/comfort-advisor")
set(COMFORT_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/comfort-advisor")

install(TARGETS comfort-advisor RUNTIME DESTINATION "${COMFORT_EXECUTABLE_DIR}")
# A stripped install (cpack, or cmake --install --strip) strips as Debian's dh_strip does: the
# compiler's .comment and the .note sections go too, not just the symbols. That takes a strip
# that knows those options (GNU's or LLVM's); any other strips as CMake does by itself.
if(CMAKE_STRIP AND NOT DEFINED COMFORT_STRIP_SECTIONS)
    set(probe "${PROJECT_BINARY_DIR}/packaging/strip-probe")
    file(WRITE "${probe}/main.cpp" "int main() { return 0; }\n")
    try_compile(probe_built "${probe}/build" SOURCES "${probe}/main.cpp"
        COPY_FILE "${probe}/program")
    set(probe_status 1)
    if(probe_built)
        execute_process(COMMAND "${CMAKE_STRIP}" --remove-section=.comment
            --remove-section=.note --strip-unneeded "${probe}/program"
            RESULT_VARIABLE probe_status OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(probe_status EQUAL 0)
        set(COMFORT_STRIP_SECTIONS ON CACHE BOOL "strip takes --remove-section and --strip-unneeded")
    else()
        set(COMFORT_STRIP_SECTIONS OFF CACHE BOOL "strip takes --remove-section and --strip-unneeded")
    endif()
endif()
if(CMAKE_STRIP AND COMFORT_STRIP_SECTIONS)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                --remove-section=.note --strip-unneeded
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${COMFORT_EXECUTABLE_DIR}/$<TARGET_FILE_NAME:comfort-advisor>\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endif()

install(FILES
    "${PROJECT_SOURCE_DIR}/pictures/screen01.pix"
    "${PROJECT_SOURCE_DIR}/pictures/screen02.pix"
    "${PROJECT_SOURCE_DIR}/pictures/screen03.pix"
    "${PROJECT_SOURCE_DIR}/pictures/screen04.pix"
    DESTINATION "${COMFORT_PICTURE_DIR}")

# The paths the launcher follows, from the folder it is installed in.
file(RELATIVE_PATH COMFORT_LAUNCH_PICTURES
    "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${COMFORT_PICTURE_DIR}")
file(RELATIVE_PATH COMFORT_LAUNCH_EXECUTABLE
    "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${COMFORT_EXECUTABLE_DIR}")
configure_file("${PROJECT_SOURCE_DIR}/packaging/launcher.sh.in"
    "${PROJECT_BINARY_DIR}/packaging/launcher.sh" @ONLY)
install(PROGRAMS "${PROJECT_BINARY_DIR}/packaging/launcher.sh"
    DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME comfort-advisor)

# Debian ships manual pages and changelogs compressed with gzip -9n, as dh_compress does; a
# system without gzip gets the plain files.
find_program(COMFORT_GZIP gzip)
function(comfort_install_compressed source target destination)
    if(COMFORT_GZIP)
        set(compressed "${PROJECT_BINARY_DIR}/packaging/${target}.gz")
        add_custom_command(OUTPUT "${compressed}"
            COMMAND "${COMFORT_GZIP}" -9 -n -c "${source}" > "${compressed}"
            DEPENDS "${source}"
            VERBATIM)
        add_custom_target("comfort-advisor-${target}" ALL DEPENDS "${compressed}")
        install(FILES "${compressed}" DESTINATION "${destination}")
    else()
        install(FILES "${source}" DESTINATION "${destination}" RENAME "${target}")
    endif()
endfunction()

comfort_install_compressed("${PROJECT_SOURCE_DIR}/doc/comfort-advisor.1" comfort-advisor.1
    "${CMAKE_INSTALL_MANDIR}/man1")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION "${COMFORT_DOC_DIR}")
# The installed README shows the screens from screens/ beside it rather than from doc/screens/
# as in the source. Both the pictures and the text are taken at install time, so a new or
# renamed screenshot comes along by itself.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/doc/screens/" DESTINATION "${COMFORT_DOC_DIR}/screens"
    FILES_MATCHING PATTERN "*.svg")
install(CODE "
    file(READ \"${PROJECT_SOURCE_DIR}/README.md\" readme)
    string(REPLACE \"](doc/screens/\" \"](screens/\" readme \"\${readme}\")
    set(installed \"\${CMAKE_INSTALL_PREFIX}/${COMFORT_DOC_DIR}/README.md\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${installed}\")
    file(WRITE \"\$ENV{DESTDIR}\${installed}\" \"\${readme}\")
    # 644 as every other document, not what the umask leaves.
    file(CHMOD \"\$ENV{DESTDIR}\${installed}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    # The manifest lists files as installed files are listed: without DESTDIR.
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${installed}\")")

# The Debian changelog of a native package.
comfort_install_compressed("${PROJECT_SOURCE_DIR}/packaging/changelog" changelog
    "${COMFORT_DOC_DIR}")

# cpack -G DEB gives comfort-advisor_<version>_<architecture>.deb, installing under /usr.
set(CPACK_PACKAGE_NAME comfort-advisor)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Comfort Advisor authors")
set(CPACK_PACKAGE_CONTACT "Comfort Advisor maintainers <maintainers@comfort-advisor.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://comfort-advisor.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen heat discomfort advisor for the terminal")
set(CPACK_STRIP_FILES ON)
# A Debian package where Debian's tools are (dpkg-deb), a plain tarball of the installed tree
# elsewhere.
find_program(COMFORT_DPKG_DEB dpkg-deb)
if(COMFORT_DPKG_DEB)
    set(COMFORT_PACKAGE_GENERATOR DEB)
else()
    set(COMFORT_PACKAGE_GENERATOR TGZ)
endif()
set(CPACK_GENERATOR ${COMFORT_PACKAGE_GENERATOR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the libraries the executable really links, as dpkg-shlibdeps finds them.
# Without it (dpkg-dev) cpack -G DEB stops and says so: a guessed Depends would be wrong.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
find_program(COMFORT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(COMFORT_DPKG_DEB AND NOT COMFORT_DPKG_SHLIBDEPS)
    message(STATUS "dpkg-shlibdeps not found (Debian package dpkg-dev): cpack -G DEB will "
        "refuse to make a package whose Depends it cannot compute")
endif()
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/cpack_checks.cmake")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The summary is the package's one-line synopsis; this is the text under it.
set(CPACK_PACKAGE_DESCRIPTION "Asks for the air temperature in degrees Fahrenheit and the relative
humidity, and tells how much discomfort to expect: minor, moderate, or
so much that air conditioning is recommended. It runs on a plain 80x24
terminal and paints its screens from picture files that can be
replaced.")

# make package_source: comfort-advisor-<version>.tar.gz of the files git tracks, worked out when
# the tarball is made (cpack_checks.cmake); outside a git checkout, everything but build folders.
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_EXTERNAL_REQUESTED_VERSIONS "1.0")
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT "${PROJECT_SOURCE_DIR}/packaging/source_tarball.cmake")
set(CPACK_SOURCE_PACKAGE_FILE_NAME "comfort-advisor-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build/" "/build$")
set(CPACK_COMFORT_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_COMFORT_BINARY_DIR "${PROJECT_BINARY_DIR}")
# The values reach cpack as written here, regular expressions included.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
