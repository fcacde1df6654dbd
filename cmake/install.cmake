# `cmake --install`: the programs, the pack, the desktop entry with its icons and AppStream
# metainfo, the man pages and bash completion, in the places a desktop looks for them. Nothing
# installed names the prefix: the show finds its data folder from its own place, so a prefix can
# be moved after installing. lumenvale-content stays in the build folder: it makes the pack and
# the icons, and nobody who only plays the show needs it.
install(TARGETS lumenvale lumenvale-capture lumenvale-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/lumenvale.salad DESTINATION ${CMAKE_INSTALL_DATADIR}/lumenvale)
install(FILES ${PROJECT_SOURCE_DIR}/docs/lumenvale.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/docs/io.lumenvale.lumenvale.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${LV_ICON_SIZES})
  install(FILES ${PROJECT_BINARY_DIR}/icons/lumenvale-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME lumenvale.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/lumenvale.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(page lumenvale-pack.1 lumenvale-capture.1)
  if(EXISTS ${PROJECT_SOURCE_DIR}/docs/man/${page})
    install(FILES ${PROJECT_SOURCE_DIR}/docs/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
# bash-completion loads a program's file from here on first use of its name.
foreach(program lumenvale lumenvale-capture lumenvale-pack)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/completions/${program}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endforeach()

# `cpack -G DEB` in a build folder: a Debian package of the same install under /usr. The version
# is the show's own (--version), read from where the programs take it.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/core/version.h lv_version_line
     REGEX "kShowVersion = \"[0-9.]+\"")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" lv_version "${lv_version_line}")
set(CPACK_PACKAGE_NAME lumenvale)
set(CPACK_PACKAGE_VERSION ${lv_version})
set(CPACK_PACKAGE_VENDOR "Lumenvale")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time 3D audiovisual show in step with its music")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumenvale plays a generated music track and renders seven 3D scenes through a\n"
    "post-processing chain, in a window or full screen. lumenvale-capture renders the show\n"
    "offscreen to stills, storyboards and videos; lumenvale-pack creates, lists, extracts\n"
    "and verifies its resource packs.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_FILE_NAME lumenvale_${lv_version}_amd64)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Lumenvale developers <lumenvale@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, found by dpkg-shlibdeps; ffmpeg is what lumenvale-capture
# writes videos with, run as a program. The GL and EGL libraries are opened at run time, so
# dpkg-shlibdeps cannot see them; the contact sheet draws its captions in DejaVu.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, libgl1-mesa-dri, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ffmpeg")
set(CPACK_GENERATOR DEB)
include(CPack)
