# The Debian package (scripts/package): the component "program" under the
# install prefix; the shared settings folder is prepared on the target
# machine by the post-install step instead.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvr-companion)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veldmark")
set(CPACK_PACKAGE_CONTACT "Veldmark")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "KVR-7100 scans into a web shop's cart")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Reads the barcodes stored in a KVR-7100 pocket scanner \
over its serial port\nand puts the scanned articles into the cart of the dealer's web shop.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The install prefix is the package's; DESTDIR keeps the absolute folders
# (menu entry, icon) where they belong and the menu entry's Exec line right.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program)

# Qt's German catalogue and libcurl are loaded at run time, setfacl runs in
# the post-install step; everything else follows from the binaries. xdg-open
# shows the checkout page in the browser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, acl, libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

# The archive lists the folders above the install folder too (/opt): dpkg
# counts each folder's owners and removes none that another package or other
# files still need.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/postinst.in ${PROJECT_BINARY_DIR}/debian/postinst @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
