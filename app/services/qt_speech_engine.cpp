#include "app/services/qt_speech_engine.h"

#include "app/utils/log.h"

#include <QCoreApplication>
#include <QMutex>
#include <QCoro/QCoroSignal>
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

}  // namespace

// What lives on the speech thread. Only that thread touches `speech`.
struct QtSpeechEngine::Backend {
    std::unique_ptr<QTextToSpeech> speech;
};

// How the speech thread answers the engine. The engine cuts it when it gives
// the thread up, so a thread that comes back late finds nobody to answer.
struct QtSpeechEngine::Link {
    QMutex mutex;
    QtSpeechEngine *engine = nullptr;

    // Runs `call` with the engine on the engine's own thread.
    void send(std::function<void(QtSpeechEngine &)> call)
    {
        const QMutexLocker lock(&mutex);
        if (!engine)
            return;
        QtSpeechEngine *target = engine;
        // A posted call dies with the engine should it go first.
        QMetaObject::invokeMethod(target, [target, call = std::move(call)] { call(*target); }, Qt::QueuedConnection);
    }
    void cut()
    {
        const QMutexLocker lock(&mutex);
        engine = nullptr;
    }
};

struct QtSpeechEngine::SetUpResult {
    QString engine;
    QList<QLocale> locales;
    QList<QVoice> voices;
    QStringList warnings;
    QString failure;
};

QtSpeechEngine::QtSpeechEngine(QObject *parent) : QObject(parent)
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        log::warning(QStringLiteral("Speech engine did not finish an utterance; going on with the next"));
        m_busy = false;
        sayNext();
    });
    m_setUpTimer.setSingleShot(true);
    connect(&m_setUpTimer, &QTimer::timeout, this, &QtSpeechEngine::onSetUpTimeout);
}

QtSpeechEngine::~QtSpeechEngine()
{
    shutdown();
}

void QtSpeechEngine::shutdown()
{
    m_watchdog.stop();
    m_setUpTimer.stop();
    m_queue.clear();
    m_busy = false;
    if (m_thread) {
        // The backend goes on its own thread, after whatever was posted
        // before (a set-up under way included), and the thread ends there.
        postRelease();
        if (m_thread->wait(QDeadlineTimer(m_exitTimeoutMs))) {
            m_link->cut();
            delete std::exchange(m_backendContext, nullptr);
            m_thread.reset();
            m_backend.reset();
            m_link.reset();
        } else {
            log::warning(QStringLiteral("Speech did not end within %1 ms; going on without waiting for it").arg(m_exitTimeoutMs));
            abandonThread();
        }
    }
    m_locales.clear();
    m_voices.clear();
    if (g_holder == this)
        g_holder = nullptr;
    if (m_state == State::SettingUp) {
        m_state = State::Idle;
        m_failure = QStringLiteral("speech was shut down while it was being set up");
        emit setUpFinished();
    }
    m_state = State::Idle;
}

void QtSpeechEngine::abandonThread()
{
    // The backend is let go of and the thread ends on its own, once whatever
    // holds it returns (posted twice is harmless: the thread ends at the first).
    postRelease();
    m_link->cut();
    m_link.reset();
    m_backend.reset();
    m_abandoned.insert(m_threadNumber, {m_thread.release(), std::exchange(m_backendContext, nullptr)});
}

void QtSpeechEngine::postRelease()
{
    QMetaObject::invokeMethod(
        m_backendContext,
        [backend = m_backend] {
            backend->speech.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

void QtSpeechEngine::onSetUpTimeout()
{
    if (m_state != State::SettingUp)
        return;
    log::warning(QStringLiteral("Speech did not answer within %1 ms while being set up; announcements go on without it "
                                "and it is set up again once it answers")
                     .arg(m_setUpTimeoutMs));
    abandonThread();
    m_state = State::Idle;
    m_failure = QStringLiteral("speech did not answer in time");
    emit setUpFinished();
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

QCoro::Task<void> QtSpeechEngine::initialize()
{
    if (m_state == State::Ready)
        co_return;
    if (m_state != State::SettingUp)
        startSetUp();
    // The answer comes back through the event loop, never before this waits.
    co_await qCoro(this, &QtSpeechEngine::setUpFinished);
    if (m_state != State::Ready)
        throw std::runtime_error(m_failure.toStdString());
}

void QtSpeechEngine::startSetUp()
{
    m_state = State::SettingUp;
    ++m_setUpsStarted;
    const int generation = ++m_generation;
    if (!m_abandoned.isEmpty()) {
        // A thread given up on has not come back: the server still hangs.
        // Another set-up would only hang beside it.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (m_state != State::SettingUp || generation != m_generation)
                    return;
                m_state = State::Idle;
                m_failure = QStringLiteral("speech is still not answering");
                emit setUpFinished();
            },
            Qt::QueuedConnection);
        return;
    }
    if (!m_thread) {
        m_thread = std::make_unique<QThread>();
        m_thread->setObjectName(QStringLiteral("speech"));
        m_backend = std::make_shared<Backend>();
        m_link = std::make_shared<Link>();
        m_link->engine = this;
        m_backendContext = new QObject;
        m_backendContext->moveToThread(m_thread.get());
        // Should the thread be given up on, it is cleaned up once it ends.
        const int number = ++m_threadNumber;
        connect(m_thread.get(), &QThread::finished, this, [this, number] {
            const auto abandoned = m_abandoned.take(number);
            if (!abandoned.first)
                return;
            abandoned.first->wait();
            delete abandoned.second;
            delete abandoned.first;
            log::plain(QStringLiteral("Speech answers again"));
        });
        m_thread->start();
        static bool routineAdded = false;
        if (!routineAdded) {
            qAddPostRoutine(releaseSpeechBackend);
            routineAdded = true;
        }
        g_holder = this;
    }
    m_setUpTimer.start(m_setUpTimeoutMs);
    QMetaObject::invokeMethod(
        m_backendContext,
        [link = m_link, backend = m_backend, context = m_backendContext, generation] {
            SetUpResult result;
            const QStringList available = QTextToSpeech::availableEngines();
            for (const QString &engine : {QStringLiteral("speechd"), QStringLiteral("flite")}) {
                if (!available.contains(engine))
                    continue;
                auto speech = std::make_unique<QTextToSpeech>(engine);
                // An engine that lists no language could not reach its speech
                // service. The error state alone does not say that: speechd
                // also reports it when the process's own locale (e.g. "C") has
                // no voice, and then speaks fine once a language is chosen.
                const QList<QLocale> locales = speech->availableLocales();
                if (locales.isEmpty()) {
                    result.warnings.append(QStringLiteral("Speech engine %1 could not be started: %2")
                                               .arg(engine, speech->errorString().isEmpty() ? QStringLiteral("it lists no language")
                                                                                            : speech->errorString()));
                    continue;
                }
                // The voices of the languages announcements are spoken in,
                // listed once: the engine only lists the voices of its
                // current language, and every language's costs seconds.
                const QLocale current = speech->locale();
                const QVoice currentVoice = speech->voice();
                bool moved = false;
                for (const QLocale &locale : locales) {
                    if (locale.language() != QLocale::Hindi && locale.language() != QLocale::English)
                        continue;
                    speech->setLocale(locale);
                    result.voices += speech->availableVoices();
                    moved = true;
                }
                if (moved) {
                    speech->setLocale(current);
                    speech->setVoice(currentVoice);
                }
                // A state reported by a backend that a newer set-up replaced
                // is not this engine's any more.
                QObject::connect(speech.get(), &QTextToSpeech::stateChanged, context, [link, generation](QTextToSpeech::State state) {
                    link->send([state, generation](QtSpeechEngine &engine) {
                        if (generation == engine.m_generation)
                            engine.onStateChanged(state);
                    });
                });
                result.engine = engine;
                result.locales = locales;
                backend->speech = std::move(speech);
                break;
            }
            if (!backend->speech)
                result.failure = QStringLiteral("no speech engine is available (install speech-dispatcher and espeak-ng)");
            link->send([result, generation](QtSpeechEngine &engine) { engine.finishSetUp(result, generation); });
        },
        Qt::QueuedConnection);
}

void QtSpeechEngine::finishSetUp(const SetUpResult &result, int generation)
{
    if (m_state != State::SettingUp || generation != m_generation)
        return;  // shut down meanwhile (and perhaps set up anew)
    m_setUpTimer.stop();
    for (const QString &warning : result.warnings)
        log::warning(warning);
    if (!result.failure.isEmpty()) {
        m_state = State::Idle;  // the next announcement tries again
        m_failure = result.failure;
    } else {
        m_state = State::Ready;
        m_engineName = result.engine;
        m_locales = result.locales;
        m_voices = result.voices;
    }
    emit setUpFinished();
}

void QtSpeechEngine::post(std::function<void(QTextToSpeech &)> call)
{
    if (!m_backendContext)
        return;
    QMetaObject::invokeMethod(
        m_backendContext,
        [backend = m_backend, call = std::move(call)] {
            if (backend->speech)
                call(*backend->speech);
        },
        Qt::QueuedConnection);
}

bool QtSpeechEngine::setLanguage(const QString &code)
{
    if (m_state != State::Ready)
        return false;
    const QLocale wanted = localeOf(code);
    if (!m_locales.contains(wanted))
        return false;
    post([wanted](QTextToSpeech &speech) { speech.setLocale(wanted); });
    return true;
}

void QtSpeechEngine::setSpeechRate(double rate)
{
    const double value = qtRate(rate);
    post([value](QTextToSpeech &speech) { speech.setRate(value); });
}

void QtSpeechEngine::setVolume(double volume)
{
    const double value = std::clamp(volume, 0.0, 1.0);
    post([value](QTextToSpeech &speech) { speech.setVolume(value); });
}

void QtSpeechEngine::setPitch(double pitch)
{
    const double value = qtPitch(pitch);
    post([value](QTextToSpeech &speech) { speech.setPitch(value); });
}

bool QtSpeechEngine::setVoice(const SpeechVoice &voice)
{
    if (m_state != State::Ready)
        return false;
    const auto found = std::find_if(m_voices.begin(), m_voices.end(), [&](const QVoice &candidate) {
        return candidate.name() == voice.name && candidate.locale().name() == voice.locale;
    });
    if (found == m_voices.end())
        return false;
    const QVoice candidate = *found;
    post([candidate](QTextToSpeech &speech) {
        // The voice's locale first: the engine only takes voices of its
        // current language.
        if (speech.locale() != candidate.locale())
            speech.setLocale(candidate.locale());
        speech.setVoice(candidate);
    });
    return true;
}

QList<SpeechVoice> QtSpeechEngine::voices()
{
    if (m_state != State::Ready)
        throw std::runtime_error("the speech engine is not started");
    QList<SpeechVoice> out;
    for (const QVoice &voice : m_voices)
        out.append({voice.name(), voice.locale().name()});
    return out;
}

void QtSpeechEngine::speak(const QString &text)
{
    if (m_state != State::Ready || text.isEmpty())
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
    post([text = m_queue.dequeue()](QTextToSpeech &speech) { speech.say(text); });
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
