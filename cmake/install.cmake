# `cmake --install`: the programs, the pack, the desktop entry, its icon and the man pages,
# in the places a desktop looks for them. lumenvale-content stays in the build folder: it makes
# the pack and the icon, and nobody who only plays the show needs it.
install(TARGETS lumenvale lumenvale-capture lumenvale-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/lumenvale.salad DESTINATION ${CMAKE_INSTALL_DATADIR}/lumenvale)
install(FILES ${PROJECT_SOURCE_DIR}/docs/lumenvale.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/lumenvale.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/lumenvale.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/lumenvale-capture.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
