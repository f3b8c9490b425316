// How late the first spoken announcement of a run is, and what setting speech
// up costs, beside the floor: the same steps done directly with the speech
// server's client library.
//
// Each run is a process of its own, so each pays for loading its libraries:
//   engine: hands a new order to TextToSpeechService over SpeechdEngine (which
//           loads the speech library, connects, applies the stored settings)
//           and waits until the server begins to say it; then waits for the
//           voice choice that follows (it lists the voices), and speaks a
//           second order.
//   floor:  loads libspeechd itself, connects, sets language, rate, volume
//           and pitch, says the same sentence and waits until the server
//           begins to say it. No voice listing, no threads of its own, no
//           queue: what any announcement through speech-dispatcher costs.
// Times are wall-clock from the order's hand-over; CPU is the whole process's
// (every thread) over the same span. The speech server's own CPU is not
// counted in either.
//
//   bench_speech_setup [runs]          a private speech-dispatcher as the
//                                      tests start it (recording module)
//   SPEECHD_ADDRESS=unix_socket:/path bench_speech_setup [runs]
//                                      a speech-dispatcher of your own
#include "app/models/order.h"
#include "app/services/speechd_engine.h"
#include "app/services/text_to_speech_service.h"
#include "app/utils/storage_manager.h"
#include "tests/notify/private_speech_dispatcher.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <libspeechd.h>
#include <mutex>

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

// Waits for `signal` of `sender`, at most `ms`; false when it timed out.
template <typename Signal>
bool waitFor(const SpeechdEngine *sender, Signal signal, int ms)
{
    QEventLoop loop;
    bool fired = false;
    const auto connection = QObject::connect(sender, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return fired;
}

Order orderNumbered(int64_t id)
{
    Order order;
    order.id = id;
    order.orderNumber = id;
    return order;
}

int engineRun()
{
    QTemporaryDir dir;
    StorageManager store(dir.path(), false);
    run(store.initialize());
    SpeechdEngine engine;
    TextToSpeechService speech(engine, store);

    QElapsedTimer wall;
    wall.start();
    const double cpu0 = processCpuMs();
    bool began = false;
    QObject::connect(&engine, &SpeechdEngine::utteranceBegan, [&] { began = true; });
    run(speech.announceNewOrder(orderNumbered(1)));
    const double handedMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    const double handedCpu = processCpuMs() - cpu0;
    if (!speech.isInitialized()) {
        std::printf("failed speech could not be set up\n");
        return 1;
    }
    if (!began && !waitFor(&engine, &SpeechdEngine::utteranceBegan, 30000)) {
        std::printf("failed the server never began to speak\n");
        return 1;
    }
    const double beganMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    const double beganCpu = processCpuMs() - cpu0;

    // The voice choice that set-up started (it lists the voices).
    QElapsedTimer choice;
    choice.start();
    const double choiceCpu0 = processCpuMs();
    run(speech.voiceChosen());
    const double choiceMs = static_cast<double>(choice.nsecsElapsed()) / 1e6;
    const double choiceCpu = processCpuMs() - choiceCpu0;

    // A second order past the 2 s gap: speech is set up by now.
    QEventLoop gap;
    QTimer::singleShot(2100, &gap, &QEventLoop::quit);
    gap.exec();
    QElapsedTimer second;
    second.start();
    const double secondCpu0 = processCpuMs();
    began = false;
    run(speech.announceNewOrder(orderNumbered(2)));
    if (!began && !waitFor(&engine, &SpeechdEngine::utteranceBegan, 30000)) {
        std::printf("failed the server never began the second order\n");
        return 1;
    }
    const double secondMs = static_cast<double>(second.nsecsElapsed()) / 1e6;
    const double secondCpu = processCpuMs() - secondCpu0;
    std::printf("engine %.2f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n", handedMs, handedCpu, beganMs, beganCpu, choiceMs, choiceCpu,
                secondMs, secondCpu);
    engine.shutdown();
    return 0;
}

// The floor's begin event, from libspeechd's own thread.
std::mutex g_floorMutex;
std::condition_variable g_floorBegan;
bool g_began = false;

void onFloorEvent(size_t, size_t, SPDNotificationType type)
{
    if (type != SPD_EVENT_BEGIN)
        return;
    const std::lock_guard lock(g_floorMutex);
    g_began = true;
    g_floorBegan.notify_all();
}

int floorRun()
{
    const QString sentence =
        TextToSpeechService::normalizeForSpeech(TextToSpeechService::newOrderSentence(orderNumbered(1), QStringLiteral("hi-IN")));
    const std::string text = sentence.toStdString();
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = processCpuMs();
    void *library = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::printf("failed %s\n", dlerror());
        return 1;
    }
#define QUORVEL_RESOLVE(name) const auto name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name))
    QUORVEL_RESOLVE(spd_open2);
    QUORVEL_RESOLVE(spd_set_notification_on);
    QUORVEL_RESOLVE(spd_set_language);
    QUORVEL_RESOLVE(spd_set_voice_rate);
    QUORVEL_RESOLVE(spd_set_volume);
    QUORVEL_RESOLVE(spd_set_voice_pitch);
    QUORVEL_RESOLVE(spd_say);
    QUORVEL_RESOLVE(spd_close);
#undef QUORVEL_RESOLVE
    char *error = nullptr;
    SPDConnection *connection = spd_open2("bench", "floor", nullptr, SPD_MODE_THREADED, nullptr, 0, &error);
    if (!connection) {
        std::printf("failed %s\n", error ? error : "no connection");
        return 1;
    }
    connection->callback_begin = onFloorEvent;
    spd_set_notification_on(connection, SPD_BEGIN);
    spd_set_language(connection, "hi-IN");
    spd_set_voice_rate(connection, SpeechdEngine::serverRate(0.3));
    spd_set_volume(connection, SpeechdEngine::serverVolume(1.0));
    spd_set_voice_pitch(connection, SpeechdEngine::serverPitch(1.0));
    spd_say(connection, SPD_MESSAGE, text.c_str());
    {
        std::unique_lock lock(g_floorMutex);
        if (!g_floorBegan.wait_for(lock, std::chrono::seconds(30), [] { return g_began; })) {
            std::printf("failed the server never began to speak\n");
            return 1;
        }
    }
    const double beganMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    const double beganCpu = processCpuMs() - cpu0;
    std::printf("floor %.2f %.2f\n", beganMs, beganCpu);
    spd_close(connection);
    return 0;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs this program as `mode` and reads its line of figures.
bool runChild(const QString &mode, const QString &address, std::vector<double> &figures)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SPEECHD_ADDRESS"), address);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--") + mode});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        std::printf("%s run did not finish\n", qPrintable(mode));
        return false;
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.value(0) != mode) {
            if (words.value(0) == QStringLiteral("failed"))
                std::printf("%s run failed: %s\n", qPrintable(mode), qPrintable(line));
            continue;
        }
        figures.clear();
        for (qsizetype i = 1; i < words.size(); ++i)
            figures.push_back(words[i].toDouble());
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--engine")))
        return engineRun();
    if (args.contains(QStringLiteral("--floor")))
        return floorRun();

    const int runs = std::max(1, args.value(1, QStringLiteral("7")).toInt());
    QString address = qEnvironmentVariable("SPEECHD_ADDRESS");
    std::unique_ptr<test::PrivateSpeechDispatcher> dispatcher;
    if (address.isEmpty()) {
        dispatcher = std::make_unique<test::PrivateSpeechDispatcher>(true);
        if (dispatcher->address().isEmpty()) {
            std::printf("no speech-dispatcher: %s\n", qPrintable(dispatcher->error()));
            return 1;
        }
        address = dispatcher->address();
        std::printf("private speech-dispatcher (recording module) at %s\n", qPrintable(address));
    } else {
        std::printf("speech-dispatcher at %s\n", qPrintable(address));
    }

    // Columns of the engine's line, then the floor's.
    std::vector<std::vector<double>> engine(8), floor(2);
    for (int i = 0; i < runs; ++i) {
        std::vector<double> figures;
        // Alternated, so that a busy moment of the machine falls on both.
        if (runChild(QStringLiteral("floor"), address, figures) && figures.size() == 2) {
            for (size_t c = 0; c < 2; ++c)
                floor[c].push_back(figures[c]);
        }
        if (runChild(QStringLiteral("engine"), address, figures) && figures.size() == 8) {
            for (size_t c = 0; c < 8; ++c)
                engine[c].push_back(figures[c]);
        }
    }
    std::printf("medians of %zu engine and %zu floor runs (ms; CPU of the whole process, every thread):\n", engine[0].size(),
                floor[0].size());
    std::printf("  first order: handed to speech after %.1f wall, %.1f CPU\n", median(engine[0]), median(engine[1]));
    std::printf("  first order: server began after %.1f wall, %.1f CPU  (floor %.1f wall, %.1f CPU)\n", median(engine[2]),
                median(engine[3]), median(floor[0]), median(floor[1]));
    std::printf("  voice choice after set-up (lists the voices): %.1f wall, %.1f CPU\n", median(engine[4]), median(engine[5]));
    std::printf("  second order: server began after %.1f wall, %.1f CPU\n", median(engine[6]), median(engine[7]));
    std::printf("  goals: set-up <= 100 ms CPU, first announcement <= 200 ms\n");
    return 0;
}
