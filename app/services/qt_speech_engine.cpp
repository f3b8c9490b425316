#include "app/services/qt_speech_engine.h"

#include "app/utils/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QVoice>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvel {

namespace {

constexpr int kWatchdogMs = 60 * 1000;

// The engine that holds a speech backend, released when the application
// object is destroyed (a process-wide engine would otherwise outlive it).
QtSpeechEngine *g_holder = nullptr;

void releaseSpeechBackend()
{
    if (g_holder)
        g_holder->shutdown();
}

// With no server running, the speech library starts speech-dispatcher itself
// and waits for it on the calling (UI) thread for seconds. Starting the server
// as a detached process instead lets the window come up at once; speech is
// set up again at the next announcement, when the server answers.
bool startSpeechServerInBackground()
{
    static bool tried = false;
    if (tried || !qEnvironmentVariableIsEmpty("SPEECHD_ADDRESS"))
        return false;
    tried = true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QStringList sockets{
        runtime.isEmpty() ? QString() : runtime + QStringLiteral("/speech-dispatcher/speechd.sock"),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/speech-dispatcher/speechd.sock")};
    // A server that answers on its socket (a socket file alone may be left
    // over from one that has ended).
    for (const QString &socket : sockets) {
        if (socket.isEmpty() || !QFileInfo::exists(socket))
            continue;
        QLocalSocket probe;
        probe.connectToServer(socket);
        if (probe.waitForConnected(200))
            return false;
    }
    const QString server = QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"));
    return !server.isEmpty() && QProcess::startDetached(server, {QStringLiteral("--spawn")});
}

}  // namespace

QtSpeechEngine::QtSpeechEngine(QObject *parent) : QObject(parent)
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        log::warning(QStringLiteral("Speech engine did not finish an utterance; going on with the next"));
        m_busy = false;
        sayNext();
    });
}

QtSpeechEngine::~QtSpeechEngine()
{
    if (g_holder == this)
        g_holder = nullptr;
}

void QtSpeechEngine::shutdown()
{
    m_watchdog.stop();
    m_queue.clear();
    m_busy = false;
    if (m_speech)
        disconnect(m_speech.get(), nullptr, this, nullptr);
    m_lister.reset();
    m_speech.reset();
    m_voices.reset();
    if (g_holder == this)
        g_holder = nullptr;
}

double QtSpeechEngine::qtRate(double rate) { return std::clamp(2.0 * (rate - 0.5), -1.0, 1.0); }

double QtSpeechEngine::qtPitch(double pitch)
{
    if (!(pitch > 0))
        return -1.0;
    return std::clamp(std::log2(pitch), -1.0, 1.0);
}

QLocale QtSpeechEngine::localeOf(const QString &code)
{
    QString name = code;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QLocale(name);
}

void QtSpeechEngine::initialize()
{
    if (m_speech)
        return;
    const QStringList available = QTextToSpeech::availableEngines();
    if (available.contains(QStringLiteral("speechd")) && startSpeechServerInBackground())
        throw std::runtime_error("speech-dispatcher is starting; speech is set up at the next announcement");
    for (const QString &engine : {QStringLiteral("speechd"), QStringLiteral("flite")}) {
        if (!available.contains(engine))
            continue;
        auto speech = std::make_unique<QTextToSpeech>(engine);
        // An engine that lists no language could not reach its speech
        // service. The error state alone does not say that: speechd also
        // reports it when the process's own locale (e.g. "C") has no voice,
        // and then speaks fine once a language is chosen.
        if (speech->availableLocales().isEmpty()) {
            log::warning(QStringLiteral("Speech engine %1 could not be started: %2")
                             .arg(engine, speech->errorString().isEmpty() ? QStringLiteral("it lists no language")
                                                                          : speech->errorString()));
            continue;
        }
        m_speech = std::move(speech);
        m_lister = std::make_unique<QTextToSpeech>(engine);
        m_engineName = engine;
        break;
    }
    if (!m_speech)
        throw std::runtime_error("no speech engine is available (install speech-dispatcher and espeak-ng)");
    connect(m_speech.get(), &QTextToSpeech::stateChanged, this, &QtSpeechEngine::onStateChanged);
    static bool routineAdded = false;
    if (!routineAdded) {
        qAddPostRoutine(releaseSpeechBackend);
        routineAdded = true;
    }
    g_holder = this;
}

bool QtSpeechEngine::setLanguage(const QString &code)
{
    if (!m_speech)
        return false;
    const QLocale wanted = localeOf(code);
    if (!m_speech->availableLocales().contains(wanted))
        return false;
    m_speech->setLocale(wanted);
    return m_speech->locale() == wanted;
}

void QtSpeechEngine::setSpeechRate(double rate)
{
    if (m_speech)
        m_speech->setRate(qtRate(rate));
}

void QtSpeechEngine::setVolume(double volume)
{
    if (m_speech)
        m_speech->setVolume(std::clamp(volume, 0.0, 1.0));
}

void QtSpeechEngine::setPitch(double pitch)
{
    if (m_speech)
        m_speech->setPitch(qtPitch(pitch));
}

const QList<QVoice> &QtSpeechEngine::allVoices()
{
    if (!m_voices) {
        QList<QVoice> all;
        for (const QLocale &locale : m_lister->availableLocales()) {
            m_lister->setLocale(locale);
            all += m_lister->availableVoices();
        }
        m_voices = all;
    }
    return *m_voices;
}

bool QtSpeechEngine::setVoice(const SpeechVoice &voice)
{
    if (!m_speech)
        return false;
    for (const QVoice &candidate : allVoices()) {
        if (candidate.name() == voice.name && candidate.locale().name() == voice.locale) {
            // The voice's locale first: the engine only takes voices of its
            // current language.
            if (m_speech->locale() != candidate.locale())
                m_speech->setLocale(candidate.locale());
            m_speech->setVoice(candidate);
            return m_speech->voice().name() == candidate.name();
        }
    }
    return false;
}

QList<SpeechVoice> QtSpeechEngine::voices()
{
    if (!m_speech)
        throw std::runtime_error("the speech engine is not started");
    QList<SpeechVoice> out;
    for (const QVoice &voice : allVoices())
        out.append({voice.name(), voice.locale().name()});
    return out;
}

void QtSpeechEngine::speak(const QString &text)
{
    if (!m_speech || text.isEmpty())
        return;
    m_queue.enqueue(text);
    if (!m_busy)
        sayNext();
}

void QtSpeechEngine::sayNext()
{
    if (m_queue.isEmpty()) {
        m_watchdog.stop();
        emit idle();
        return;
    }
    m_busy = true;
    m_started = false;
    m_watchdog.start(kWatchdogMs);
    m_speech->say(m_queue.dequeue());
}

void QtSpeechEngine::onStateChanged(QTextToSpeech::State state)
{
    if (state == QTextToSpeech::Speaking) {
        m_started = true;
        return;
    }
    // Ready after Speaking is the end of the utterance; Error ends it too.
    if (m_busy && ((state == QTextToSpeech::Ready && m_started) || state == QTextToSpeech::Error)) {
        m_busy = false;
        sayNext();
    }
}

}  // namespace quorvel
