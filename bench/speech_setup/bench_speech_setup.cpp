// The first spoken announcement of a run sets speech up (Qt's speech-dispatcher
// plug-in lists every voice of every output module first); later ones do not.
// Prints, for the first and a second announcement, the time from handing the
// order over until the text is handed to the speech thread, and the CPU time
// the process used meanwhile (all threads). The difference is what the first
// announcement waits for the set-up.
//
//   SPEECHD_ADDRESS=unix_socket:/path/to/speechd.sock bench_speech_setup
#include "app/models/order.h"
#include "app/services/qt_speech_engine.h"
#include "app/services/text_to_speech_service.h"
#include "app/utils/storage_manager.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

using namespace quorvel;

namespace {

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void run(QCoro::Task<void> task)
{
    QEventLoop loop;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<void> {
        co_await task;
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
}

Order orderNumbered(int64_t id)
{
    Order order;
    order.id = id;
    order.orderNumber = id;
    return order;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    StorageManager store(dir.path(), false);
    run(store.initialize());
    QtSpeechEngine engine;
    TextToSpeechService speech(engine, store);

    for (int i = 1; i <= 2; ++i) {
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = processCpuMs();
        run(speech.announceNewOrder(orderNumbered(i)));
        std::printf("announcement %d: handed to speech after %.1f ms, CPU %.1f ms (%s)\n", i,
                    static_cast<double>(wall.nsecsElapsed()) / 1e6, processCpuMs() - cpu0,
                    speech.isInitialized() ? "speech set up" : "speech could not be set up");
        // Past the 2 s gap between announcements.
        QEventLoop wait;
        QTimer::singleShot(2100, &wait, &QEventLoop::quit);
        wait.exec();
    }
    engine.shutdown();
    return 0;
}
