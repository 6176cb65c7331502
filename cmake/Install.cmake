# What `cmake --install` puts where (GNU layout): the three programs, the
# desktop entries, the icon, the manual pages, hand_ctl's bash completion and
# the Python module that drives it. The Debian package is this
# tree under /usr (cmake/Package.cmake).
include(GNUInstallDirs)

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
