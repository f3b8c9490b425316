#pragma once

#include "app/services/speech_engine.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QQueue>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>
#include <QVoice>
#include <functional>
#include <memory>

namespace quorvel {

// Speech through Qt TextToSpeech: speech-dispatcher first (Hindi and English
// voices through espeak-ng), flite when no speech-dispatcher can be reached.
//
// The speech backend lives on a thread of its own. Setting it up takes
// seconds (speech-dispatcher's plug-in lists every voice of every language
// when it is created, and may start the server first), and that must never
// hold up the window or the cashier. Every call to the backend is posted to
// that thread; the languages and voices it offers are listed once there, so
// choosing a language or a voice is answered at once from that list. Only the
// voices of the languages announcements are spoken in (Hindi and English) are
// listed: listing every language's voices costs seconds of CPU.
//
// A speech server that hangs never holds the caller: a set-up that has not
// answered within setUpTimeout() fails (the next announcement tries again
// once the stuck thread has come back), and shutting down waits at most
// exitTimeout() for the thread. A thread that does not end by then is left
// behind, to end by itself or with the process.
//
// Rate and pitch are mapped to Qt's -1..1 (0 = normal): rate r gives
// 2·(r − 0.5), so the default 0.3 is slightly slow and 0.5 normal; pitch p
// gives log2(p), so 0.5, 1.0 and 2.0 give -1, 0 and +1. Volume passes as is.
//
// The engine cancels a running utterance when asked to say another, so
// texts wait in a queue and the next is said once the engine is ready again.
class QtSpeechEngine : public QObject, public SpeechEngine {
    Q_OBJECT
public:
    explicit QtSpeechEngine(QObject *parent = nullptr);
    ~QtSpeechEngine() override;

    // Sets the backend up on the speech thread; the caller's thread keeps
    // running meanwhile. Callers arriving while a set-up runs wait for it.
    QCoro::Task<void> initialize() override;
    bool setLanguage(const QString &code) override;
    void setSpeechRate(double rate) override;
    void setVolume(double volume) override;
    void setPitch(double pitch) override;
    bool setVoice(const SpeechVoice &voice) override;
    QList<SpeechVoice> voices() override;
    void speak(const QString &text) override;

    QString engineName() const { return m_engineName; }
    bool isReady() const { return m_state == State::Ready; }
    // Lets go of the speech backend and its thread (before the application
    // object goes: the backend's plug-in cannot outlive it). Setting up again
    // starts it anew.
    void shutdown();
    int queuedCount() const { return static_cast<int>(m_queue.size()); }

    void setSetUpTimeout(int ms) { m_setUpTimeoutMs = ms; }
    int setUpTimeout() const { return m_setUpTimeoutMs; }
    void setExitTimeout(int ms) { m_exitTimeoutMs = ms; }
    int exitTimeout() const { return m_exitTimeoutMs; }
    // Set-ups started since the engine was made (each costs about a second
    // of CPU with speech-dispatcher).
    int setUpsStarted() const { return m_setUpsStarted; }
    // Speech threads given up on that have not ended yet.
    int abandonedThreadCount() const { return static_cast<int>(m_abandoned.size()); }

    static double qtRate(double rate);
    static double qtPitch(double pitch);
    static QLocale localeOf(const QString &code);

signals:
    // The queue has run empty.
    void idle();
    // A set-up has ended, ready or not.
    void setUpFinished();

private:
    enum class State { Idle, SettingUp, Ready };
    struct Backend;
    struct SetUpResult;
    struct Link;

    void startSetUp();
    void finishSetUp(const SetUpResult &result, int generation);
    // Runs `call` on the speech thread with the backend's speech object.
    void post(std::function<void(QTextToSpeech &)> call);
    void onStateChanged(QTextToSpeech::State state);
    void sayNext();
    // Stops waiting for the speech thread: the backend goes and the thread
    // ends once it is free again, without this engine.
    void abandonThread();
    // Posts to the speech thread: let go of the backend, then end the thread.
    void postRelease();
    void onSetUpTimeout();

    std::unique_ptr<QThread> m_thread;
    // Lives on m_thread; only ever touched there, and deleted once it ended.
    QObject *m_backendContext = nullptr;
    std::shared_ptr<Backend> m_backend;
    // How the speech thread reaches this engine; cut when the thread is
    // given up on.
    std::shared_ptr<Link> m_link;
    State m_state = State::Idle;
    // Tells a set-up's answer from that of one shut down before it.
    int m_generation = 0;
    int m_setUpsStarted = 0;
    QString m_failure;
    QString m_engineName;
    QList<QLocale> m_locales;
    QList<QVoice> m_voices;
    QQueue<QString> m_queue;
    bool m_busy = false;
    bool m_started = false;
    // Frees the queue should the engine never report the end of an utterance.
    QTimer m_watchdog;
    QTimer m_setUpTimer;
    int m_setUpTimeoutMs = 20 * 1000;
    int m_exitTimeoutMs = 150;
    // Threads given up on, by a number of their own, with their context.
    QHash<int, std::pair<QThread *, QObject *>> m_abandoned;
    int m_threadNumber = 0;
};

}  // namespace quorvel
