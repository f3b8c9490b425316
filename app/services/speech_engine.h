#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace quorvel {

// One voice as the speech engine lists it: its name and its locale in the
// "hi_IN" form.
struct SpeechVoice {
    QString name;
    QString locale;
    bool operator==(const SpeechVoice &) const = default;
};

// The text-to-speech engine as the announcement service uses it. Values are
// the stored ones (rate 0.1–1.0, volume 0–1, pitch 0.5–2.0); the engine maps
// them to its own range. Utterances are queued: a new one never cuts off the
// one being spoken.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // Fails with std::runtime_error when no speech engine can be started.
    virtual QCoro::Task<void> initialize() = 0;
    // True when the engine took the language ("hi-IN", "en-IN", ...).
    virtual bool setLanguage(const QString &code) = 0;
    virtual void setSpeechRate(double rate) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setPitch(double pitch) = 0;
    // True when the engine took the voice.
    virtual bool setVoice(const SpeechVoice &voice) = 0;
    // Every voice the speech server offers, listed when first asked for (off
    // the caller's thread; it can take the server a second) and kept. Throws
    // when they cannot be listed.
    virtual QCoro::Task<QList<SpeechVoice>> voices() = 0;
    virtual void speak(const QString &text) = 0;
};

}  // namespace quorvel
