# The Debian package, made by CPack from the install tree (scripts/package).
# Its version is the project's plus the Debian revision of the newest entry in
# packaging/debian/changelog, which must be for the project's version.
set(QUENVARO_PACKAGE_NAME quenvaro-hand-console)
set(QUENVARO_PACKAGE_MAINTAINER "Quenvaro hand console team <hand-console@quenvaro.example>"
    CACHE STRING "Maintainer of the Debian package")

set(debian ${PROJECT_SOURCE_DIR}/packaging/debian)
file(STRINGS ${debian}/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^${QUENVARO_PACKAGE_NAME} \\(([^-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: cannot read the newest entry: ${newest}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog's newest entry is for ${CMAKE_MATCH_1}, "
                      "the project is ${PROJECT_VERSION}: add an entry for it")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

# Debian keeps each package's copyright and changelog in its own doc folder.
set(changelog_gz ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E copy ${debian}/changelog ${PROJECT_BINARY_DIR}/changelog.Debian
  COMMAND ${QUENVARO_GZIP} -9nf ${PROJECT_BINARY_DIR}/changelog.Debian
  DEPENDS ${debian}/changelog VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${debian}/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QUENVARO_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME ${QUENVARO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR Quenvaro)
set(CPACK_PACKAGE_CONTACT ${QUENVARO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console for the Quenvaro dexterous hand")
# CPack puts the summary first and indents the rest; an empty line becomes " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "hand_gui drives the Quenvaro dexterous hand (four fingers with two servos
each) through its controller board on a serial port: preset gestures, one
slider per servo and a bend and swing control per finger, with a log of
every frame sent and every status received.

hand_sim is a simulated controller board on a pseudo-terminal, which the
console lists beside the serial ports, to try the console without the hand.

hand_ctl commands the hand from scripts and test rigs, with exit codes a
script can test, a stop on Ctrl+C and a Python module (quenvaro_hand) over
it; it also reaches a hand served by ser2net (rfc2217:// and socket://).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies from dpkg-shlibdeps; the window's Chinese texts need a
# CJK font and the Python module an interpreter, which no library asks for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, python3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
