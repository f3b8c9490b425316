#include "engine/engine_project.h"
#include "host/entry_arguments.h"
#include "host/host_application.h"
#include "host/host_window.h"
#include "host/malloc_tuning.h"
#include "quorvel/product_info.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#ifdef _WIN32
#include "host/platform/win/command_line_arguments.h"
#include "host/platform/win/title_bar_theme.h"
#include "host/platform/win/windows_process.h"
#endif

namespace {
// QApplication aborts when it cannot reach a display; the host reports a
// window that cannot be made with exit code 1 instead.
QtMessageHandler g_previousHandler = nullptr;
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
}  // namespace

int main(int argc, char *argv[])
{
    quorvel::host::tuneMallocForLongRuns();
    g_previousHandler = qInstallMessageHandler(messageHandler);

    // Read before Qt consumes its own options from argv.
    quorvel::EngineProject project = quorvel::EngineProject::fromDataFolder(QStringLiteral("data"));
#ifdef _WIN32
    quorvel::host::win::PrepareWindowsProcess();
    // The wide command line: argv is in the ANSI code page on Windows.
    project.entryArguments = quorvel::host::win::GetEntryArgumentsFromCommandLine();
#else
    project.entryArguments = quorvel::host::GetEntryArguments(argc, argv);
#endif

    quorvel::host::HostApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(quorvel::kProductName));
    QApplication::setApplicationVersion(QString::fromUtf8(quorvel::kProductVersion));
    QApplication::setDesktopFileName(QString::fromUtf8(quorvel::kDesktopFileName));
    {
        // Read as PNG with format detection off: otherwise Qt loads every
        // image-format plug-in (and the libraries behind them) to ask each
        // whether it can read the icon, which costs the start-up 10 ms.
        QImageReader reader(QStringLiteral(":/quorvel/quorvel.png"), "png");
        reader.setAutoDetectImageFormat(false);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(reader.read())));
    }
    QApplication::setQuitOnLastWindowClosed(false);
    quorvel::host::trimMallocPeriodically(&app, std::chrono::seconds(30));
    // Reading the system's fonts takes about 10 ms, and the application's
    // first frame needs them: read them beside the UI thread while it loads
    // the application (the font database takes calls from any thread).
    std::jthread fontReader([] { QFontDatabase::families(); });

    auto window = std::make_unique<quorvel::host::HostWindow>(project);
    if (!window->createNativeWindow(QStringLiteral("Quorvel"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    window->setQuitOnDestroy(true);

#ifdef _WIN32
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    quorvel::host::win::ApplyTitleBarTheme(hwnd);
    auto follower = std::make_unique<quorvel::host::win::TitleBarThemeFollower>(hwnd);
    app.installNativeEventFilter(follower.get());
#endif

    const int rc = app.exec();
#ifdef _WIN32
    app.removeNativeEventFilter(follower.get());
#endif
    window.reset();
#ifdef _WIN32
    quorvel::host::win::ReleaseWindowsProcess();
#endif
    return rc;
}
