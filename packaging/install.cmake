# Installation and the Debian package.
#
# The program reads its pictures from the current folder, so the command in bin/ is a small
# launcher that changes into the installed picture folder and starts the real executable from
# libexec/. The launcher finds both relative to its own location, so the installed tree can be
# moved anywhere.

include(GNUInstallDirs)

set(COMFORT_PICTURE_DIR "${CMAKE_INSTALL_DATADIR}/comfort-advisor")
set(COMFORT_EXECUTABLE_DIR "${CMAKE_INSTALL_LIBEXECDIR}/comfort-advisor")
set(COMFORT_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/comfort-advisor")

install(TARGETS comfort-advisor RUNTIME DESTINATION "${COMFORT_EXECUTABLE_DIR}")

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

# Debian ships manual pages compressed with gzip -9n; a system without gzip gets the plain page.
set(COMFORT_MAN_PAGE "${PROJECT_SOURCE_DIR}/doc/comfort-advisor.1")
find_program(COMFORT_GZIP gzip)
if(COMFORT_GZIP)
    set(COMFORT_MAN_GZ "${PROJECT_BINARY_DIR}/packaging/comfort-advisor.1.gz")
    add_custom_command(OUTPUT "${COMFORT_MAN_GZ}"
        COMMAND "${COMFORT_GZIP}" -9 -n -c "${COMFORT_MAN_PAGE}" > "${COMFORT_MAN_GZ}"
        DEPENDS "${COMFORT_MAN_PAGE}"
        VERBATIM)
    add_custom_target(comfort-advisor-man ALL DEPENDS "${COMFORT_MAN_GZ}")
    install(FILES "${COMFORT_MAN_GZ}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
    install(FILES "${COMFORT_MAN_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION "${COMFORT_DOC_DIR}")
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${COMFORT_DOC_DIR}" OPTIONAL)

# cpack -G DEB gives comfort-advisor_<version>_<architecture>.deb, installing under /usr.
set(CPACK_PACKAGE_NAME comfort-advisor)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Comfort Advisor developers")
set(CPACK_PACKAGE_CONTACT "Comfort Advisor developers <comfort-advisor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen heat discomfort advisor for the terminal")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
find_program(COMFORT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT COMFORT_DPKG_SHLIBDEPS)
    # Without dpkg-dev the libraries cannot be worked out: name the ones a C++ program may need.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The summary is the package's one-line synopsis; this is the text under it.
set(CPACK_PACKAGE_DESCRIPTION "Asks for the air temperature in degrees Fahrenheit and the relative
humidity, and tells how much discomfort to expect: minor, moderate, or
so much that air conditioning is recommended. It runs on a plain 80x24
terminal and paints its screens from picture files that can be
replaced.")
include(CPack)
