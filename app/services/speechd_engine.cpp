#include "app/services/speechd_engine.h"

#include "app/services/speech_server_client.h"
#include "app/utils/log.h"
#include "engine/lazy_library.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QPromise>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

namespace quorvel {

namespace {

constexpr int kWatchdogMs = 60 * 1000;

// The engine that holds a connection, released when the application object
// is destroyed (a process-wide engine would otherwise outlive it, and its
// thread's event loop with it).
SpeechdEngine *g_holder = nullptr;

void releaseSpeech()
{
    if (g_holder)
        g_holder->shutdown();
}

using ClientFactory = SpeechServerClient *(*)();

// The speech library of each path, loaded once from any thread and kept
// loaded for the life of the process (its code runs on the client
// library's thread).
ClientFactory loadFactory(const QString &path, QString &error)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<LazyLibrary>> libraries;
    LazyLibrary *library = nullptr;
    {
        const QMutexLocker lock(&mutex);
        std::unique_ptr<LazyLibrary> &slot = libraries[path];
        if (!slot)
            slot = std::make_unique<LazyLibrary>(path);
        library = slot.get();
    }
    const auto factory = library->function<ClientFactory>(kSpeechClientFactory);
    if (!factory)
        error = library->errorString();
    return factory;
}

std::unique_ptr<SpeechServerClient> makeClient(const QString &path, QString &error)
{
    const ClientFactory factory = loadFactory(path, error);
    if (!factory) {
        error = QStringLiteral("the speech library could not be loaded: ") + error;
        return nullptr;
    }
    return std::unique_ptr<SpeechServerClient>(factory());
}

}  // namespace

// What lives on the speech thread. Only that thread touches `client`.
struct SpeechdEngine::Backend {
    std::unique_ptr<SpeechServerClient> client;
};

// How the speech thread and the client library's thread answer the engine.
// The engine cuts it when it goes or gives the thread up, so an answer that
// comes late finds nobody; a call posted before that dies with the engine.
struct SpeechdEngine::Link {
    QMutex mutex;
    SpeechdEngine *engine = nullptr;

    void send(std::function<void(SpeechdEngine &)> call)
    {
        const QMutexLocker lock(&mutex);
        if (!engine)
            return;
        SpeechdEngine *target = engine;
        QMetaObject::invokeMethod(target, [target, call = std::move(call)] { call(*target); }, Qt::QueuedConnection);
    }
    void cut()
    {
        const QMutexLocker lock(&mutex);
        engine = nullptr;
    }
};

// A listing of the voices under way.
struct SpeechdEngine::Listing {
    struct Result {
        QList<SpeechVoice> voices;
        QHash<QString, QString> languages;
        QString error;
    };
    QFuture<Result> future;
};

SpeechdEngine::SpeechdEngine(QString library, QObject *parent)
    : QObject(parent), m_library(library.isEmpty() ? defaultLibraryPath() : std::move(library))
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        log::warning(QStringLiteral("Speech did not finish a text within %1 s; going on with the next").arg(kWatchdogMs / 1000));
        endUtterance();
    });
    m_setUpTimer.setSingleShot(true);
    connect(&m_setUpTimer, &QTimer::timeout, this, &SpeechdEngine::onSetUpTimeout);
}

SpeechdEngine::~SpeechdEngine()
{
    shutdown();
}

QString SpeechdEngine::defaultLibraryPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/lib") + QLatin1String(kSpeechLibraryName)
         + QStringLiteral(".so");
}

int SpeechdEngine::serverRate(double rate)
{
    if (!std::isfinite(rate))
        return 0;
    return static_cast<int>(std::lround(std::clamp(200.0 * (rate - 0.5), -100.0, 100.0)));
}

int SpeechdEngine::serverPitch(double pitch)
{
    if (!(pitch > 0) || !std::isfinite(pitch))
        return pitch > 0 ? 100 : -100;
    return static_cast<int>(std::lround(std::clamp(100.0 * std::log2(pitch), -100.0, 100.0)));
}

int SpeechdEngine::serverVolume(double volume)
{
    if (!std::isfinite(volume))
        return 100;
    return static_cast<int>(std::lround(std::clamp(200.0 * volume - 100.0, -100.0, 100.0)));
}

QString SpeechdEngine::localeOf(const QString &language)
{
    QString name = language;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QLocale locale(name);
    return locale.language() == QLocale::C ? name : locale.name();
}

QString SpeechdEngine::serverLanguage(const QString &code)
{
    // Output modules know their languages by the language alone ("hi" for
    // Hindi voices) and match them as written.
    const qsizetype end = code.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return (end < 0 ? code : code.left(end)).toLower();
}

void SpeechdEngine::shutdown()
{
    m_watchdog.stop();
    m_setUpTimer.stop();
    m_queue.clear();
    m_busy = false;
    m_currentMessage = -1;
    m_endedEarly.clear();
    if (m_thread) {
        // The connection closes on its own thread, after whatever was posted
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
    m_waitingForAbandoned = false;
    if (g_holder == this)
        g_holder = nullptr;
    // Answers of the connection just closed are not this engine's any more.
    ++m_generation;
    if (m_state == State::SettingUp) {
        m_state = State::Idle;
        m_failure = QStringLiteral("speech was shut down while it was being set up");
        emit setUpFinished();
    }
    m_state = State::Idle;
}

void SpeechdEngine::abandonThread()
{
    // The connection is let go of and the thread ends on its own, once
    // whatever holds it returns (posted twice is harmless: the thread ends
    // at the first).
    postRelease();
    m_link->cut();
    m_link.reset();
    m_backend.reset();
    m_abandoned.insert(m_threadNumber, {m_thread.release(), std::exchange(m_backendContext, nullptr)});
}

void SpeechdEngine::postRelease()
{
    QMetaObject::invokeMethod(
        m_backendContext,
        [backend = m_backend] {
            backend->client.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

void SpeechdEngine::onSetUpTimeout()
{
    if (m_state != State::SettingUp)
        return;
    if (m_waitingForAbandoned) {
        m_waitingForAbandoned = false;
        m_state = State::Idle;
        m_failure = QStringLiteral("speech is still not answering");
        emit setUpFinished();
        return;
    }
    log::warning(QStringLiteral("Speech did not answer within %1 ms while being set up; announcements go on without it "
                                "and it is set up again once it answers")
                     .arg(m_setUpTimeoutMs));
    abandonThread();
    ++m_generation;
    m_state = State::Idle;
    m_failure = QStringLiteral("speech did not answer in time");
    emit setUpFinished();
}

QCoro::Task<void> SpeechdEngine::initialize()
{
    if (m_state == State::Ready)
        co_return;
    if (m_state != State::SettingUp)
        startSetUp();
    // The answer comes back through the event loop, never before this waits.
    co_await qCoro(this, &SpeechdEngine::setUpFinished);
    if (m_state != State::Ready)
        throw std::runtime_error(m_failure.toStdString());
}

void SpeechdEngine::startSetUp()
{
    m_state = State::SettingUp;
    ++m_setUpsStarted;
    ++m_generation;
    beginSetUp();
}

void SpeechdEngine::beginSetUp()
{
    const int generation = m_generation;
    if (!m_abandoned.isEmpty()) {
        // A thread given up on has not ended yet: its server still hangs, or
        // is slow to let go. Another connection would only hang beside it;
        // this set-up goes on once that thread has ended, within its own
        // time limit.
        m_waitingForAbandoned = true;
        m_setUpTimer.start(m_setUpTimeoutMs);
        return;
    }
    m_waitingForAbandoned = false;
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
            if (m_state == State::SettingUp && m_waitingForAbandoned && m_abandoned.isEmpty()) {
                m_setUpTimer.stop();
                beginSetUp();
            }
        });
        m_thread->start();
        static bool routineAdded = false;
        if (!routineAdded) {
            qAddPostRoutine(releaseSpeech);
            routineAdded = true;
        }
        g_holder = this;
    }
    m_setUpTimer.start(m_setUpTimeoutMs);
    QMetaObject::invokeMethod(
        m_backendContext,
        [link = m_link, backend = m_backend, library = m_library, generation] {
            QString failure;
            if (!backend->client) {
                std::unique_ptr<SpeechServerClient> client = makeClient(library, failure);
                if (client) {
                    // Called on the client library's own thread.
                    client->setEventHandler([link, generation](int messageId, SpeechServerClient::Event event) {
                        const Event mapped = event == SpeechServerClient::Event::Began  ? Event::Began
                                           : event == SpeechServerClient::Event::Ended ? Event::Ended
                                                                                        : Event::Cancelled;
                        link->send([messageId, mapped, generation](SpeechdEngine &engine) {
                            if (generation == engine.m_generation)
                                engine.onEvent(messageId, mapped);
                        });
                    });
                    const std::string error = client->open("quorvel");
                    if (error.empty())
                        backend->client = std::move(client);
                    else
                        failure = QStringLiteral("speech-dispatcher could not be reached: ") + QString::fromStdString(error);
                }
            }
            link->send([failure, generation](SpeechdEngine &engine) { engine.finishSetUp(failure, generation); });
        },
        Qt::QueuedConnection);
}

void SpeechdEngine::finishSetUp(const QString &failure, int generation)
{
    if (m_state != State::SettingUp || generation != m_generation)
        return;  // shut down meanwhile (and perhaps set up anew)
    m_setUpTimer.stop();
    if (!failure.isEmpty()) {
        m_state = State::Idle;  // the next announcement tries again
        m_failure = failure;
    } else {
        m_state = State::Ready;
    }
    emit setUpFinished();
}

void SpeechdEngine::post(std::function<void(SpeechServerClient &)> call)
{
    if (!m_backendContext || m_state != State::Ready)
        return;
    QMetaObject::invokeMethod(
        m_backendContext,
        [backend = m_backend, call = std::move(call)] {
            if (backend->client)
                call(*backend->client);
        },
        Qt::QueuedConnection);
}

bool SpeechdEngine::setLanguage(const QString &code)
{
    if (m_state != State::Ready || code.isEmpty())
        return false;
    // The server takes any language and speaks it with its module's nearest
    // voice; whether that is a Hindi one is for the voice list to say.
    post([language = serverLanguage(code).toStdString()](SpeechServerClient &client) {
        if (!client.setLanguage(language))
            log::warning(QStringLiteral("Speech refused the language %1").arg(QString::fromStdString(language)));
    });
    return true;
}

void SpeechdEngine::setSpeechRate(double rate)
{
    post([value = serverRate(rate)](SpeechServerClient &client) { client.setRate(value); });
}

void SpeechdEngine::setVolume(double volume)
{
    post([value = serverVolume(volume)](SpeechServerClient &client) { client.setVolume(value); });
}

void SpeechdEngine::setPitch(double pitch)
{
    post([value = serverPitch(pitch)](SpeechServerClient &client) { client.setPitch(value); });
}

bool SpeechdEngine::setVoice(const SpeechVoice &voice)
{
    if (m_state != State::Ready || voice.name.isEmpty())
        return false;
    // Once the voices are known, only one of them is taken.
    if (m_voices && !m_voices->contains(voice))
        return false;
    QString language = m_voiceLanguages.value(voice.name);
    language = serverLanguage(language.isEmpty() ? voice.locale : language);
    // The voice's language first: setting a language later chooses that
    // language's voice anew.
    post([language = language.toStdString(), name = voice.name.toStdString()](SpeechServerClient &client) {
        if (!language.empty())
            client.setLanguage(language);
        client.setVoice(name);
    });
    return true;
}

QCoro::Task<QList<SpeechVoice>> SpeechdEngine::voices()
{
    if (m_voices) {
        // A copy: QCoro's co_return moves from any lvalue it is given, which
        // would empty the kept list.
        QList<SpeechVoice> kept = *m_voices;
        co_return kept;
    }
    if (!m_listing) {
        ++m_voiceListings;
        m_listing = std::make_shared<Listing>();
        // On a thread and a connection of its own: a listing takes the
        // server a second or more, and speech goes on meanwhile. The thread
        // is not waited for: quitting never waits for a server that hangs.
        auto promise = std::make_shared<QPromise<Listing::Result>>();
        promise->start();
        m_listing->future = promise->future();
        std::thread([promise, library = m_library, limit = m_listTimeoutMs] {
            Listing::Result result;
            QString failure;
            std::unique_ptr<SpeechServerClient> client = makeClient(library, failure);
            std::vector<SpeechServerClient::Voice> listed;
            std::string error;
            if (!client) {
                result.error = failure;
            } else if (!client->listVoices(listed, limit, error)) {
                result.error = QString::fromStdString(error);
            } else {
                // Thousands of voices share a few hundred languages.
                QHash<QString, QString> locales;
                result.voices.reserve(static_cast<qsizetype>(listed.size()));
                for (const auto &voice : listed) {
                    const QString language = QString::fromStdString(voice.language);
                    auto locale = locales.find(language);
                    if (locale == locales.end())
                        locale = locales.insert(language, localeOf(language));
                    const QString name = QString::fromStdString(voice.name);
                    result.voices.append({name, *locale});
                    result.languages.insert(name, language);
                }
            }
            promise->addResult(std::move(result));
            promise->finish();
        }).detach();
    }
    const std::shared_ptr<Listing> listing = m_listing;
    QPointer<SpeechdEngine> self(this);
    const QFuture<Listing::Result> future = listing->future;
    const Listing::Result result = co_await future;
    if (self && m_listing == listing) {
        m_listing.reset();
        if (result.error.isEmpty()) {
            m_voices = result.voices;
            m_voiceLanguages = result.languages;
        }
    }
    if (!result.error.isEmpty())
        throw std::runtime_error(result.error.toStdString());
    co_return result.voices;
}

void SpeechdEngine::speak(const QString &text)
{
    if (m_state != State::Ready || text.isEmpty())
        return;
    m_queue.enqueue(text);
    if (!m_busy)
        sayNext();
}

void SpeechdEngine::sayNext()
{
    if (m_queue.isEmpty()) {
        m_watchdog.stop();
        emit idle();
        return;
    }
    m_busy = true;
    m_currentMessage = -1;
    m_endedEarly.clear();
    m_watchdog.start(kWatchdogMs);
    const int generation = m_generation;
    std::shared_ptr<Link> link = m_link;
    post([text = m_queue.dequeue().toStdString(), link, generation](SpeechServerClient &client) {
        const int id = client.say(text);
        link->send([id, generation](SpeechdEngine &engine) { engine.onSaid(id, generation); });
    });
}

void SpeechdEngine::onSaid(int messageId, int generation)
{
    if (generation != m_generation || !m_busy)
        return;
    if (messageId < 0) {
        log::warning(QStringLiteral("Speech refused a text; going on with the next"));
        endUtterance();
        return;
    }
    m_currentMessage = messageId;
    // Its end can come before its number does.
    if (m_endedEarly.contains(messageId))
        endUtterance();
}

void SpeechdEngine::onEvent(int messageId, Event event)
{
    if (event == Event::Began) {
        emit utteranceBegan();
        return;
    }
    if (!m_busy)
        return;
    if (m_currentMessage < 0)
        m_endedEarly.insert(messageId);
    else if (messageId == m_currentMessage)
        endUtterance();
}

void SpeechdEngine::endUtterance()
{
    m_busy = false;
    m_currentMessage = -1;
    m_endedEarly.clear();
    sayNext();
}

}  // namespace quorvel
