/*
 * Stands in for the desktop notifier and the speech engine by keeping each request in public
 * members. A test sets the failure flags, delays and refusal lists first, runs the code under
 * test, then reads the lists and counters. The coroutines finish without suspending unless a delay
 * is set, and a failure is thrown where the task is awaited.
 */
#pragma once

#include "app/services/desktop_notifier.h"
#include "app/services/speech_engine.h"

#include <QCoro/QCoroTimer>
#include <QStringList>
#include <chrono>
#include <vector>

namespace quorvel::test {

// Keeps every notification asked for; fails when told to.
class RecordingNotifier final : public DesktopNotifier {
public:
    struct Shown {
        int id;
        QString title;
        QString body;
        QString payload;
    };
    QCoro::Task<void> initialize() override
    {
        ++initializeCalls;
        m_initialized = true;
        co_return;
    }
    bool isInitialized() const override { return m_initialized; }
    QCoro::Task<void> show(int id, QString title, QString body, QString payload) override
    {
        // Thrown before anything is stored, so shown holds only the notifications that succeeded.
        if (failShow)
            throw NotifierError("no notification server");
        shown.push_back({id, title, body, payload});
        co_return;
    }
    QCoro::Task<void> cancelAll() override
    {
        // Only counted: shown and scheduled keep their entries, so a test can still read what came
        // before.
        ++cancelAllCalls;
        co_return;
    }
    QCoro::Task<void> schedule(int id, QString title, QString body, QDateTime due) override
    {
        // The ISO text has no milliseconds, so due times within the same second look equal.
        // failShow has no effect here.
        scheduled.push_back({id, title, body, due.toString(Qt::ISODate)});
        co_return;
    }

    std::vector<Shown> shown;
    std::vector<Shown> scheduled;  // payload holds the due time
    bool failShow = false;
    int initializeCalls = 0;
    int cancelAllCalls = 0;

private:
    bool m_initialized = false;
};

// Keeps what would be said and which settings were applied.
class RecordingSpeechEngine final : public SpeechEngine {
public:
    QCoro::Task<void> initialize() override
    {
        // Counted before the wait, so a test can tell that a call has begun while it is still
        // unanswered.
        ++initializeCalls;
        if (initializeDelayMs > 0)  // as a speech service that answers late
            co_await QCoro::sleepFor(std::chrono::milliseconds(initializeDelayMs));
        if (failInitialize)
            throw std::runtime_error("no speech engine");
    }
    bool setLanguage(const QString &code) override
    {
        // Logged before the refusal check, so applied lists attempts. With "hi" refused it gains
        // "language:hi", while language keeps its former value.
        applied << QStringLiteral("language:") + code;
        if (refusedLanguages.contains(code))
            return false;
        language = code;
        return true;
    }
    // The number is written in its shortest usual form: 0.5 gives "rate:0.5" and 1.0 gives
    // "rate:1".
    void setSpeechRate(double rate) override { applied << QStringLiteral("rate:%1").arg(rate); }
    void setVolume(double volume) override { applied << QStringLiteral("volume:%1").arg(volume); }
    void setPitch(double pitch) override { applied << QStringLiteral("pitch:%1").arg(pitch); }
    bool setVoice(const SpeechVoice &voice) override
    {
        applied << QStringLiteral("voice:") + voice.name;
        if (refusedVoices.contains(voice.name))
            return false;
        return true;
    }
    QCoro::Task<QList<SpeechVoice>> voices() override
    {
        ++voiceListings;
        if (voicesDelayMs > 0)  // as a server that takes its time to list them
            co_await QCoro::sleepFor(std::chrono::milliseconds(voicesDelayMs));
        // Counted after the delay but before a failure, so voiceListings minus this is the number
        // of listings still waiting.
        ++voiceListingsAnswered;
        if (failVoices)
            throw std::runtime_error("the voices could not be listed");
        QList<SpeechVoice> listed = voiceList;  // co_return would move from the member
        co_return listed;
    }
    void speak(const QString &text) override { spoken << text; }

    QList<SpeechVoice> voiceList{{QStringLiteral("hindi"), QStringLiteral("hi_IN")},
                                 {QStringLiteral("english"), QStringLiteral("en_US")}};
    QStringList refusedLanguages;
    QStringList refusedVoices;
    QStringList applied;
    QStringList spoken;
    QString language;
    bool failInitialize = false;
    bool failVoices = false;
    int voiceListings = 0;
    int voiceListingsAnswered = 0;
    int voicesDelayMs = 0;
    int initializeDelayMs = 0;
    int initializeCalls = 0;
};

}  // namespace quorvel::test
