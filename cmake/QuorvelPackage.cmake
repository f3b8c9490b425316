# The Debian package: `cpack --config <build>/CPackConfig.cmake -B <folder>`.
# The program lives in /usr/lib/quorvel (the host finds data/app.so and
# plugins/ beside its own executable, the engine through $ORIGIN), /usr/bin/quorvel links to
# it, and the desktop file and icon go where desktops look for them.
include(GNUInstallDirs)
set(QUORVEL_PACKAGE_LIBDIR "lib/quorvel")

install(TARGETS quorvel RUNTIME DESTINATION "${QUORVEL_PACKAGE_LIBDIR}" COMPONENT quorvel)
install(TARGETS quorvel_engine LIBRARY DESTINATION "${QUORVEL_PACKAGE_LIBDIR}" COMPONENT quorvel)
install(TARGETS app LIBRARY DESTINATION "${QUORVEL_PACKAGE_LIBDIR}/data" COMPONENT quorvel)
install(TARGETS quorvel_firestore_plugin quorvel_cups_plugin quorvel_speechd_plugin LIBRARY DESTINATION "${QUORVEL_PACKAGE_LIBDIR}/plugins" COMPONENT quorvel)
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/package-files")
file(CREATE_LINK "../${QUORVEL_PACKAGE_LIBDIR}/quorvel" "${CMAKE_BINARY_DIR}/package-files/quorvel" SYMBOLIC)
install(FILES "${CMAKE_BINARY_DIR}/package-files/quorvel" DESTINATION "bin" COMPONENT quorvel)
install(FILES "${QUORVEL_BIN_DIR}/quorvel.desktop" DESTINATION "share/applications" COMPONENT quorvel)
install(FILES "${PROJECT_SOURCE_DIR}/host/resources/quorvel.png"
  DESTINATION "share/icons/hicolor/256x256/apps" COMPONENT quorvel)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorvel")
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Restaurant point of sale and order management")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "quorvel")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvel developers <dev@quorvel.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${PROJECT_VERSION_TWEAK}")
# Libraries from the binaries themselves; what is loaded at run time by name
# (fonts, the Qt platform and speech plug-ins, printing, notifications) by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${QUORVEL_BIN_DIR}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, speech-dispatcher, espeak-ng, fonts-inter, fonts-roboto, fonts-noto-color-emoji, fonts-material-design-icons-iconfont, fonts-lohit-deva")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec, cups-daemon, dbus-user-session")
include(CPack)
