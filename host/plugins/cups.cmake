# The printers plug-in speaks to CUPS (libcups2-dev).
find_library(QUORVEL_CUPS_LIBRARY NAMES cups REQUIRED)
find_path(QUORVEL_CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
target_include_directories(quorvel_host_core PRIVATE "${QUORVEL_CUPS_INCLUDE_DIR}")
target_link_libraries(quorvel_host_core PUBLIC "${QUORVEL_CUPS_LIBRARY}" Qt6::Concurrent)
