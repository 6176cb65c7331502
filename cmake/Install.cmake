# What `cmake --install` puts where (GNU layout): the three programs, the
# desktop entries, the icon, the manual pages, hand_ctl's bash completion and
# the Python module that drives it. The Debian package is this
# tree under /usr (cmake/Package.cmake).
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME console)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
install(TARGETS hand_gui hand_sim hand_ctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/quenvaro-hand-console.desktop ${packaging}/quenvaro-hand-sim.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/icons/quenvaro-hand.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${packaging}/completion/hand_ctl
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# Debian's place for modules of every Python 3 version (not the multiarch
# libdir: the module is pure Python).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/quenvaro_hand DESTINATION lib/python3/dist-packages
        FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)

# Gzipped as Debian wants them; -n leaves out name and time, so rebuilding
# gives the same bytes.
find_program(QUENVARO_GZIP gzip REQUIRED)
set(man_pages)
foreach(page hand_gui.1 hand_sim.1 hand_ctl.1)
  set(copy ${PROJECT_BINARY_DIR}/man/${page})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/man/${page} ${copy}
    COMMAND ${QUENVARO_GZIP} -9nf ${copy}
    DEPENDS ${packaging}/man/${page} VERBATIM)
  list(APPEND man_pages ${copy}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# libquenvaro-hand: the shared object in the runtime package (component
# hand_lib), the header, the link name, the CMake package and the
# pkg-config file in the -dev package (hand_dev). Everything above is the
# console's package (the default component, console).
include(CMakePackageConfigHelpers)
get_target_property(QUENVARO_HAND_VERSION quenvaro_hand VERSION)
set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/QuenvaroHand)
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set_target_properties(quenvaro_hand PROPERTIES EXPORT_NAME hand)
install(TARGETS quenvaro_hand EXPORT QuenvaroHandTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT hand_lib NAMELINK_COMPONENT hand_dev
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/include/quenvaro/hand.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quenvaro COMPONENT hand_dev)
install(EXPORT QuenvaroHandTargets NAMESPACE Quenvaro:: DESTINATION ${cmake_dir}
        COMPONENT hand_dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/QuenvaroHandConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuenvaroHandConfig.cmake INSTALL_DESTINATION ${cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuenvaroHandConfigVersion.cmake
  VERSION ${QUENVARO_HAND_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuenvaroHandConfig.cmake
              ${PROJECT_BINARY_DIR}/QuenvaroHandConfigVersion.cmake
        DESTINATION ${cmake_dir} COMPONENT hand_dev)
# From the pkg-config folder back up to the prefix.
file(RELATIVE_PATH QUENVARO_PC_TO_PREFIX /root/${pc_dir} /root)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package/quenvaro-hand.pc.in
               ${PROJECT_BINARY_DIR}/quenvaro-hand.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quenvaro-hand.pc DESTINATION ${pc_dir} COMPONENT hand_dev)
install(FILES ${PROJECT_SOURCE_DIR}/docs/library.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libquenvaro-hand-dev COMPONENT hand_dev)
