# The Debian package, built with `cpack -G DEB` in a build folder: what `cmake --install` puts
# under /usr, plus the copyright and changelog Debian asks of every package. The shared libraries'
# packages come from dpkg-shlibdeps; the rest are what Qt loads as plugins or data at run time.
include(GNUInstallDirs)
set(CPACK_PACKAGE_NAME "quillbank")
set(CPACK_PACKAGE_VENDOR "Quillbank")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "searchable clipboard history for the X11 desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillbank keeps a searchable history of what you copy: text, RTF, PNG and\n TIFF images, PDF documents and lists of files. A global hot key opens a panel\n that finds an entry as you type and pastes it into the window in front.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillbank developers <support@quillbank.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillbank.app/support")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The X11 platform and SVG icon plugins, the TIFF reader, and Qt's own texts in Portuguese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6svg6, qt6-image-formats-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian's documentation folder: the copyright and a compressed changelog.
set(quillbank_changelog "${CMAKE_BINARY_DIR}/package/changelog")
string(TIMESTAMP quillbank_package_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${quillbank_changelog}"
    "quillbank (${PROJECT_VERSION}) unstable; urgency=low\n\n"
    "  * Built from the Quillbank sources.\n\n"
    " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${quillbank_package_date}\n")
add_custom_command(OUTPUT "${quillbank_changelog}.gz"
    COMMAND gzip -n -9 -c "${quillbank_changelog}" > "${quillbank_changelog}.gz"
    DEPENDS "${quillbank_changelog}")
add_custom_target(quillbank_changelog ALL DEPENDS "${quillbank_changelog}.gz")
install(FILES "${PROJECT_SOURCE_DIR}/resources/package/copyright" "${quillbank_changelog}.gz"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/quillbank")

include(CPack)
