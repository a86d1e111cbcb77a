# Installing Kestora as a desktop application (the program, its menu entry, the collection file
# type and the icons, each in its XDG place under the prefix) and the Debian package of it. The
# bundle resources are compiled into the program, so nothing else is installed.
include(GNUInstallDirs)

install(TARGETS kestora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/kestora.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# shared-mime-info reads package declarations from here; the name is the application's.
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/kestora-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kestora.xml)
install(FILES ${PROJECT_SOURCE_DIR}/resources/images/kestora.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${PROJECT_SOURCE_DIR}/resources/images/kestora.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/mimetypes
        RENAME application-x-kestora-collection.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestora")
set(CPACK_PACKAGE_CONTACT "Kestora maintainers <maintainers@kestora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Collect print artwork with its images and fonts for hand-off")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestora gathers Illustrator, PDF and EPS documents into a collection, finds every linked and embedded image and font they use, shows whether each is ready, helps find moved files, and collects everything into one new folder with a printing-instructions file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kestora.invalid/")
# The libraries the program links come from dpkg-shlibdeps; what it loads at run time (the
# SQLite driver, image plugins, Ghostscript for previews, the menu and file-type databases)
# is named here, after the run-time halves of the packages scripts/setup.sh installs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-image-formats-plugins, qt6-qpa-plugins, ghostscript, shared-mime-info, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, xdg-utils")
include(CPack)
