# The Debian packages, made by CPack from the install tree (scripts/package):
# the console's, and libquenvaro-hand's runtime and -dev packages, one per
# install component (cmake/Install.cmake).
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
set(QUENVARO_LIB_PACKAGE libquenvaro-hand1)  # named for the soname, as Debian names them
set(QUENVARO_DEV_PACKAGE libquenvaro-hand-dev)
foreach(package IN ITEMS console:${QUENVARO_PACKAGE_NAME} hand_lib:${QUENVARO_LIB_PACKAGE}
                         hand_dev:${QUENVARO_DEV_PACKAGE})
  string(REPLACE ":" ";" package ${package})
  list(GET package 0 component)
  list(GET package 1 name)
  install(FILES ${debian}/copyright ${changelog_gz}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME ${QUENVARO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR Quenvaro)
set(CPACK_PACKAGE_CONTACT ${QUENVARO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Each package's first line is its summary (no summary of the project's
# put before it); CPack indents the rest, and an empty line becomes " .".
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_CONSOLE_DESCRIPTION "console for the Quenvaro dexterous hand
hand_gui drives the Quenvaro dexterous hand (four fingers with two servos
each) through its controller board on a serial port: preset gestures, one
slider per servo and a bend and swing control per finger, with a log of
every frame sent and every status received.

hand_sim is a simulated controller board on a pseudo-terminal, which the
console lists beside the serial ports, to try the console without the hand.

hand_ctl commands the hand from scripts and test rigs, with exit codes a
script can test, a stop on Ctrl+C and a Python module (quenvaro_hand) over
it; it also reaches a hand served by ser2net (rfc2217:// and socket://).")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL console hand_lib hand_dev)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME ${QUENVARO_PACKAGE_NAME})
set(CPACK_DEBIAN_HAND_LIB_PACKAGE_NAME ${QUENVARO_LIB_PACKAGE})
set(CPACK_DEBIAN_HAND_DEV_PACKAGE_NAME ${QUENVARO_DEV_PACKAGE})
set(CPACK_DEBIAN_HAND_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_HAND_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_HAND_LIB_DESCRIPTION "Quenvaro dexterous hand, C++ library
libquenvaro-hand drives the Quenvaro dexterous hand from a C++ program, with
the frames, checks and exit codes of hand_ctl: gestures, angles, fingers,
timed moves and sequences, a stop from any thread, events by callback or
by polling.")
set(CPACK_DEBIAN_HAND_DEV_DESCRIPTION "Quenvaro dexterous hand, C++ library (development files)
The header <quenvaro/hand.h>, the link name, a CMake package
(find_package(QuenvaroHand 1) gives Quenvaro::hand) and a pkg-config file
(quenvaro-hand) for programs that link libquenvaro-hand.")
# Its shlibs file, and the ldconfig trigger Debian runs for a library.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_HAND_LIB_PACKAGE_CONTROL_EXTRA ${debian}/${QUENVARO_LIB_PACKAGE}/triggers)
set(CPACK_DEBIAN_HAND_DEV_PACKAGE_DEPENDS
    "${QUENVARO_LIB_PACKAGE} (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies from dpkg-shlibdeps; the window's Chinese texts need a
# CJK font and the Python module an interpreter, which no library asks for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# hand_ctl links libquenvaro-hand, built here and in no installed package:
# dpkg-shlibdeps finds it in the build tree, and the console's package
# names the library's package of the same build itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_CONSOLE_PACKAGE_DEPENDS
    "fonts-wqy-microhei | fonts-noto-cjk, python3, ${QUENVARO_LIB_PACKAGE} (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
