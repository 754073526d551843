# Where `cmake --install` puts kivpm, so that the desktop and man find it,
# and the Debian package of the same files (`cpack -G DEB` in the build tree,
# or scripts/package.sh).

set(KV_DATA ${CMAKE_SOURCE_DIR}/data)
set(KV_GENERATED ${CMAKE_BINARY_DIR}/generated)

# The version and the release date go in from the top of CMakeLists.txt.
configure_file(${KV_DATA}/kivpm.metainfo.xml.in ${KV_GENERATED}/kivpm.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/docs/kivpm.1.in ${KV_GENERATED}/kivpm.1 @ONLY)

if(TARGET kivpm)
  install(TARGETS kivpm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The help library, once the build makes it.
install(FILES ${CMAKE_BINARY_DIR}/kivpm.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/kivpm)
install(FILES ${KV_DATA}/kivpm.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 128 256)
  install(FILES ${KV_DATA}/icons/hicolor/${size}x${size}/apps/kivpm.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${KV_DATA}/icons/hicolor/scalable/apps/kivpm.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${KV_GENERATED}/kivpm.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KV_GENERATED}/kivpm.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package holds the paths configured here (the man page and the program
# name the help library's folder): configure it with the prefix /usr.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "kivpm: install prefix ${CMAKE_INSTALL_PREFIX}; a Debian package wants "
                 "-DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does so)")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivpm)
set(CPACK_PACKAGE_VENDOR "the kivpm developers")
set(CPACK_PACKAGE_CONTACT "the kivpm developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast read-only file viewer for the desktop")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A monospaced font for the text; the window system plug-in comes with Qt's
# own library.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-noto-mono")
# The long description under the summary line; CPack indents each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"kivpm shows a file at once, even a large one, while a background thread
reads the rest: as text, as text with line numbers or as a hex dump, in
UTF-8, the IBM PC code pages or the EBCDIC code pages of mainframe data.
It opens files from the command line, the Open dialog or a drop from the
file manager, and remembers every file viewed with the place where it was
left.")
include(CPack)
