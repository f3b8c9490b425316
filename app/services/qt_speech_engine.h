#pragma once

#include "app/services/speech_engine.h"

#include <QObject>
#include <QQueue>
#include <QTextToSpeech>
#include <QTimer>
#include <memory>
#include <optional>

namespace quorvel {

// Speech through Qt TextToSpeech: speech-dispatcher first (Hindi and English
// voices through espeak-ng), flite when no speech-dispatcher can be reached.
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

    void initialize() override;
    bool setLanguage(const QString &code) override;
    void setSpeechRate(double rate) override;
    void setVolume(double volume) override;
    void setPitch(double pitch) override;
    bool setVoice(const SpeechVoice &voice) override;
    QList<SpeechVoice> voices() override;
    void speak(const QString &text) override;

    QString engineName() const { return m_engineName; }
    // Lets go of the speech backend (before the application object goes: the
    // backend's plug-in cannot outlive it). Speaking again starts it anew.
    void shutdown();
    int queuedCount() const { return static_cast<int>(m_queue.size()); }

    static double qtRate(double rate);
    static double qtPitch(double pitch);
    static QLocale localeOf(const QString &code);

signals:
    // The queue has run empty.
    void idle();

private:
    void onStateChanged(QTextToSpeech::State state);
    void sayNext();
    const QList<QVoice> &allVoices();

    std::unique_ptr<QTextToSpeech> m_speech;
    // A second instance only for listing voices, so the speaking one keeps
    // its language and voice.
    std::unique_ptr<QTextToSpeech> m_lister;
    std::optional<QList<QVoice>> m_voices;
    QString m_engineName;
    QQueue<QString> m_queue;
    bool m_busy = false;
    bool m_started = false;
    // Frees the queue should the engine never report the end of an utterance.
    QTimer m_watchdog;
};

}  // namespace quorvel
