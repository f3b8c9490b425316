#pragma once

#include "app/services/speech_engine.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class SpeechServerClient;

// Speech through speech-dispatcher, with its own client library (libspeechd)
// in the speech library of the plugins folder, loaded when speech is first
// set up.
//
// Setting up is connecting and nothing more: the voices are listed only when
// asked for (the voice settings page, the check for a Hindi voice), on a
// thread and a connection of their own, and kept. Every call to the server
// can block, so each runs on the engine's speech thread; language, rate,
// pitch, volume and voice are posted there in the order given, before any
// text spoken after them.
//
// A speech server that hangs never holds the caller: a set-up that has not
// answered within setUpTimeout() fails (the next announcement tries again
// once the stuck thread has come back), and shutting down waits at most
// exitTimeout() for the thread. A thread that does not end by then is left
// behind, to end by itself or with the process.
//
// Numbers are mapped to the server's -100..100 (0 = normal): rate r gives
// 200·(r − 0.5), so the default 0.3 is -40 and 0.5 normal; pitch p gives
// 100·log2(p), so 0.5, 1.0 and 2.0 give -100, 0 and +100; volume v gives
// 200·v − 100, so 1.0 is the loudest.
//
// Texts wait in a queue here and each is handed to the server once the one
// before has ended (or was cancelled by another program), so none cuts
// another off; the server reports those ends on its client library's own
// thread, and they are brought to the engine's thread.
class SpeechdEngine : public QObject, public SpeechEngine {
    Q_OBJECT
public:
    // `library`: the speech library's path; empty for the one in the
    // plugins folder beside the executable.
    explicit SpeechdEngine(QString library = QString(), QObject *parent = nullptr);
    ~SpeechdEngine() override;

    // Connects on the speech thread; the caller's thread keeps running
    // meanwhile. Callers arriving while a set-up runs wait for it.
    QCoro::Task<void> initialize() override;
    bool setLanguage(const QString &code) override;
    void setSpeechRate(double rate) override;
    void setVolume(double volume) override;
    void setPitch(double pitch) override;
    bool setVoice(const SpeechVoice &voice) override;
    QCoro::Task<QList<SpeechVoice>> voices() override;
    void speak(const QString &text) override;

    bool isReady() const { return m_state == State::Ready; }
    // Lets go of the server connection and the speech thread. Setting up
    // again starts them anew.
    void shutdown();
    int queuedCount() const { return static_cast<int>(m_queue.size()); }

    void setSetUpTimeout(int ms) { m_setUpTimeoutMs = ms; }
    int setUpTimeout() const { return m_setUpTimeoutMs; }
    void setExitTimeout(int ms) { m_exitTimeoutMs = ms; }
    int exitTimeout() const { return m_exitTimeoutMs; }
    // How long a listing of the voices may take.
    void setListTimeout(int ms) { m_listTimeoutMs = ms; }
    int setUpsStarted() const { return m_setUpsStarted; }
    // Listings of the voices asked of the server since the engine was made.
    int voiceListings() const { return m_voiceListings; }
    // Speech threads given up on that have not ended yet.
    int abandonedThreadCount() const { return static_cast<int>(m_abandoned.size()); }

    static int serverRate(double rate);
    static int serverPitch(double pitch);
    static int serverVolume(double volume);
    // The language as the server is given it: "hi" for "hi-IN".
    static QString serverLanguage(const QString &code);
    // The voice's language as the interface gives it ("hi_IN" for "hi").
    static QString localeOf(const QString &language);
    static QString defaultLibraryPath();

signals:
    // The queue has run empty.
    void idle();
    // A set-up has ended, ready or not.
    void setUpFinished();
    // The server has begun to say a text.
    void utteranceBegan();

private:
    enum class State { Idle, SettingUp, Ready };
    enum class Event { Began, Ended, Cancelled };
    struct Backend;
    struct Link;
    struct Listing;

    void startSetUp();
    // Starts the connection, or waits for a thread given up on to end first.
    void beginSetUp();
    void finishSetUp(const QString &failure, int generation);
    // Runs `call` on the speech thread with the server's client.
    void post(std::function<void(SpeechServerClient &)> call);
    void onSaid(int messageId, int generation);
    void onEvent(int messageId, Event event);
    void endUtterance();
    void sayNext();
    void abandonThread();
    void postRelease();
    void onSetUpTimeout();

    const QString m_library;
    std::unique_ptr<QThread> m_thread;
    // Lives on m_thread; only ever touched there, and deleted once it ended.
    QObject *m_backendContext = nullptr;
    std::shared_ptr<Backend> m_backend;
    // How the speech thread and the client library's thread reach this
    // engine; cut when the thread is given up on or the engine goes.
    std::shared_ptr<Link> m_link;
    State m_state = State::Idle;
    // Tells an answer from one of a connection shut down before it.
    int m_generation = 0;
    int m_setUpsStarted = 0;
    QString m_failure;
    QQueue<QString> m_queue;
    bool m_busy = false;
    // The message being said, once the server has numbered it, and the ends
    // that arrived before their number did.
    int m_currentMessage = -1;
    QSet<int> m_endedEarly;
    // Frees the queue should the server never report the end of a text.
    QTimer m_watchdog;
    QTimer m_setUpTimer;
    int m_setUpTimeoutMs = 20 * 1000;
    int m_exitTimeoutMs = 150;
    int m_listTimeoutMs = 30 * 1000;
    // The voices once listed (with each one's language as the server spells
    // it), and the listing under way that later askers wait for.
    std::optional<QList<SpeechVoice>> m_voices;
    QHash<QString, QString> m_voiceLanguages;
    std::shared_ptr<Listing> m_listing;
    int m_voiceListings = 0;
    // Threads given up on, by a number of their own, with their context.
    QHash<int, std::pair<QThread *, QObject *>> m_abandoned;
    int m_threadNumber = 0;
    // A set-up waits for a thread given up on to end.
    bool m_waitingForAbandoned = false;
};

}  // namespace quorvel
