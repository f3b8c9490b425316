# Spoken announcements go through speech-dispatcher (espeak-ng's Hindi and
# English voices) with its own client library, libspeechd (Debian's
# libspeechd-dev). Only the speech library in the plugins folder links it; the
# application loads that library the first time it speaks
# (app/services/speechd_engine.h), so nothing of it is loaded at start-up.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUORVEL_SPEECHD REQUIRED IMPORTED_TARGET GLOBAL speech-dispatcher)

set(QUORVEL_SPEECHD_DIR "${PROJECT_SOURCE_DIR}/host/plugins/speechd")
add_library(quorvel_speechd_plugin MODULE
  "${QUORVEL_SPEECHD_DIR}/speechd_client.cpp" "${QUORVEL_SPEECHD_DIR}/speechd_client.h"
  "${QUORVEL_SPEECHD_DIR}/plugin_entry.cpp")
target_include_directories(quorvel_speechd_plugin PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(quorvel_speechd_plugin PRIVATE PkgConfig::QUORVEL_SPEECHD)
set_target_properties(quorvel_speechd_plugin PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${QUORVEL_BIN_DIR}/plugins")
# Whatever links the application (the program, the tests, the benchmarks)
# finds the speech library beside it.
add_dependencies(quorvel_app_core quorvel_speechd_plugin)
