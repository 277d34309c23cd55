# `cpack -G DEB` in a build directory makes the Debian package from what `cmake --install` puts in
# place. Its dependencies come from the shared libraries the program links (dpkg-shlibdeps), plus the
# Qt plugins it loads by name and no library reveals.
set(CPACK_PACKAGE_NAME corvala)
set(CPACK_PACKAGE_VENDOR "The Corvala developers")
set(CPACK_PACKAGE_CONTACT "The Corvala developers <support@corvala.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FTP photo browser for online-auction sellers")
set(CPACK_PACKAGE_DESCRIPTION
  "Corvala browses an FTP web server and shows its photos, text and HTML pages;\ncopies files between a local and a remote directory; keeps connection\nprofiles; catalogues every photo of a server in a local database that can be\nsearched offline; and views local images with zoom, fit and thumbnails.")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A Debian revision: the package is not a native one, so its changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SVG icon engine draws the icons; the platform plugins show the windows; SQLite holds the databases;
# the image format plugins read WebP and TIFF photos.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-qpa-plugins, libqt6sql6-sqlite, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.corvala.invalid/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
