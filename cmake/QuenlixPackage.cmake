# The Debian package: `cmake --build build --target package` gives build/quenlix_VERSION_ARCH.deb with
# everything `cmake --install` puts in place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenlix)
set(CPACK_PACKAGE_VENDOR "Quenlix 开发组")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Film site client: browse, search and copy ftp download addresses")
set(CPACK_PACKAGE_DESCRIPTION
    "Quenlix shows the films of a Chinese film-download site by category, page or keyword in a grid and\n"
    "copies a film's ftp download addresses to the clipboard. The package also holds quenlix-cli, the same\n"
    "site client on the command line, and quenlix-demo-site, a demo film site to try it on one machine.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quenlix 开发组 <quenlix@example.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "aria2, fonts-wqy-microhei, qt6-translations-l10n")
# The download manager 发送到 aria2 and quenlix-cli --send hand films to.

include(CPack)
