# Installation and the Debian package.
#   cmake --install build --prefix P   lays out P/bin/pellino, P/bin/pellino-server,
#                                      P/share/pellino/assets, the desktop entry and the icon
#   cd build && cpack -G DEB           makes pellino_<version>_<arch>.deb of client and server
# The installed client finds its assets at ../share/pellino/assets from its own binary.
include(GNUInstallDirs)

install(TARGETS pellino pellino-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The folder READMEs describe the sources; the fonts' licence goes along with the fonts.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pellino/assets
        PATTERN "*.md" EXCLUDE)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pellino.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/sprites/app_icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME pellino.svg)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellino)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pellino")
set(CPACK_PACKAGE_CONTACT "Pellino developers <dev@pellino.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ludo and Snakes and Ladders game with its room server")
set(CPACK_PACKAGE_DESCRIPTION "Pellino is a Ludo and Snakes and Ladders game for one device, against the computer \
or online, together with pellino-server, the room server it plays on.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The library packages come from the binaries' shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open hands an update package to the desktop's installer and opens links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
