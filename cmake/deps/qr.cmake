# QR codes (payment and table QR) with libqrencode.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
target_link_libraries(quorvel_app_core PUBLIC PkgConfig::QRENCODE)
