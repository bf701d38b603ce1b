# Installing the game (cmake --install) and its Debian package (cpack -G DEB).
#
# The layout is the usual one under the prefix: bin/kestrel, share/kestrel/assets/, the desktop entry
# in share/applications/ and the icon in share/icons/hicolor/. The program finds its assets at
# ../share/kestrel/assets from its own location, so any prefix works without a setting.
include(GNUInstallDirs)

install(TARGETS kestrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrel/assets)
# What the build writes beside the assets (the fleet's flight figures, src/app/CMakeLists.txt).
if(KESTREL_FLIGHT_FIGURES_FILE)
  install(FILES ${KESTREL_FLIGHT_FIGURES_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrel/assets/data)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kestrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Written by tools/app-icon/make_icon.py.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "three-dimensional propeller-aeroplane game")
set(CPACK_PACKAGE_CONTACT "Kestrel developers <kestrel@example.org>")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION
  "Pick one of ten levels and one of five aeroplanes, start the engine, take off\nand fly through the rings. Every wing is cut into spanwise sections that each\nwork out their own airflow, lift and drag every physics step.")
# The libraries the program links come from dpkg-shlibdeps. The rest is opened at run time: the
# DejaVu fonts by path, and OpenGL (GLX for a desktop window, EGL offscreen) through libepoxy.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1, libegl1")

include(CPack)
