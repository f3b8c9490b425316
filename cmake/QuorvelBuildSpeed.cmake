# Build time. Most of a unit's compile time goes to parsing the same
# third-party headers again (Qt, nlohmann json, QCoro, GoogleTest), so those
# are precompiled once per kind of target; tests share one precompiled header
# (quorvel_add_gtest). Only headers from outside the project go in, so a
# header of ours that misses an include still fails to compile, and the
# precompiled header stays valid across clones (ccache can reuse it).
option(QUORVEL_PRECOMPILE_HEADERS "Precompile the third-party headers most units include" ON)

# Headers of the standard library and of Qt Core that nearly every unit uses.
set(QUORVEL_PCH_CORE
  <algorithm> <chrono> <cmath> <cstdint> <functional> <map> <memory> <optional> <stdexcept> <string>
  <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QLocale> <QMap> <QObject>
  <QPointer> <QRegularExpression> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
  <nlohmann/json.hpp>)
# The widgets and painting the screens are built of.
set(QUORVEL_PCH_WIDGETS ${QUORVEL_PCH_CORE}
  <QColor> <QFont> <QImage> <QPainter> <QPixmap>
  <QApplication> <QComboBox> <QFrame> <QHBoxLayout> <QLabel> <QLineEdit> <QMouseEvent> <QPushButton>
  <QScrollArea> <QScrollBar> <QStackedWidget> <QToolButton> <QVBoxLayout> <QWidget>)
# The application: widgets, networking and coroutines.
set(QUORVEL_PCH_APP ${QUORVEL_PCH_WIDGETS}
  <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>
  <QCoro/QCoroTask> <QCoro/QCoroNetworkReply> <QCoro/QCoroSignal> <QCoro/QCoroTimer>)
# Tests: the application's headers and GoogleTest.
set(QUORVEL_PCH_TEST ${QUORVEL_PCH_APP} <gtest/gtest.h> <gmock/gmock.h>)

# quorvel_precompile_headers(TARGET KIND): precompile the headers of KIND
# (CORE, WIDGETS, APP or TEST) for TARGET. The target must see their include
# folders; its compile definitions become part of the precompiled header.
function(quorvel_precompile_headers target kind)
  if(QUORVEL_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${QUORVEL_PCH_${kind}})
  endif()
endfunction()

# quorvel_reuse_precompiled_headers(TARGET FROM): compile TARGET with the
# header precompiled for FROM. Both must be compiled with the same options;
# FROM's compile definitions must be ones TARGET has too, with the same
# values (the compiler rejects a different value, and a definition TARGET
# lacks would reach it through the header). A target given compile options
# of its own keeps to plain includes: that is checked once its folder is
# read, so options set after the target was made count too.
function(quorvel_reuse_precompiled_headers target from)
  if(QUORVEL_PRECOMPILE_HEADERS)
    # The options it starts with are its folder's, which FROM shares.
    get_target_property(options ${target} COMPILE_OPTIONS)
    set_property(TARGET ${target} PROPERTY QUORVEL_PCH_FOLDER_OPTIONS "${options}")
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _quorvel_reuse_precompiled_headers [[${target}]] [[${from}]])")
  endif()
endfunction()

function(_quorvel_reuse_precompiled_headers target from)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(folder_options ${target} QUORVEL_PCH_FOLDER_OPTIONS)
  if("${options}" STREQUAL "${folder_options}")
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# Linking: the test build links a hundred sanitized test programs, each with
# the application's library; LLVM's linker does that several times faster
# than the default one.
option(QUORVEL_USE_LLD "Link with LLVM's linker (lld) when the compiler can" ON)
if(QUORVEL_USE_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The compiler's own version of lld when it has one (clang would otherwise
  # take whichever ld.lld comes first on the PATH).
  get_filename_component(compiler_dir "${CMAKE_CXX_COMPILER}" REALPATH)
  get_filename_component(compiler_dir "${compiler_dir}" DIRECTORY)
  set(lld_flags -fuse-ld=lld)
  if(EXISTS "${compiler_dir}/ld.lld")
    list(APPEND lld_flags "--ld-path=${compiler_dir}/ld.lld")
  endif()
  include(CheckLinkerFlag)
  check_linker_flag(CXX "${lld_flags}" QUORVEL_HAVE_LLD)
  if(QUORVEL_HAVE_LLD)
    add_link_options(${lld_flags})
  endif()
endif()
