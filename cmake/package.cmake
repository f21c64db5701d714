# The Debian package: `cpack -G DEB` in the build folder makes lantern_VERSION_ARCH.deb from what `install` lays
# out under /usr (the program and the tools in bin, the data in share/lantern/DATA, the desktop entry and icon).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lantern)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "lANtERn makers <makers@lantern.invalid>")
# The first line is the summary; Debian wants the rest in lines of at most 80 characters.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "invitation to the lANtERn'99 party, with music
A full-screen, keyboard-driven presentation from 1999 with its music, frame
for frame on a modern desktop: the invitation text, a notice and a photo tour
of the way to the venue. Also the maker's tools that pack, unpack and capture
its data.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The dependencies are read from the shared libraries the binaries link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

# Debian wants a changelog in the package's doc folder, compressed.
set(LANTERN_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog)
string(TIMESTAMP LANTERN_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${LANTERN_CHANGELOG} "lantern (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * The invitation, its data and the maker's tools, a desktop entry and an icon.

 -- ${CPACK_PACKAGE_CONTACT}  ${LANTERN_PACKAGE_DATE}
")
file(ARCHIVE_CREATE OUTPUT ${LANTERN_CHANGELOG}.gz PATHS ${LANTERN_CHANGELOG} FORMAT raw COMPRESSION GZip
     COMPRESSION_LEVEL 9)
install(FILES ${LANTERN_CHANGELOG}.gz DESTINATION share/doc/lantern)

include(CPack)
