#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// One connection to the desktop's speech server (speech-dispatcher), as the
// speech library in the plugins folder implements it. The application loads
// that library the first time speech is used, so nothing of the speech
// server's client library is loaded at start-up.
//
// Every call but setEventHandler may block for as long as the server takes to
// answer: callers make them on a thread of their own. One thread at a time.
// Numbers are the server's own: rate, pitch and volume -100..100.
class SpeechServerClient {
public:
    struct Voice {
        std::string name;
        std::string language;  // "hi", "en-US"
        std::string variant;   // "none" when the voice has none
    };
    enum class Event { Began, Ended, Cancelled };
    // Called on the client library's own thread with a message id that say()
    // answered (or is about to answer).
    using EventHandler = std::function<void(int messageId, Event event)>;

    virtual ~SpeechServerClient() = default;

    // Set before open(); kept until the client goes (it is no longer called
    // once the destructor has returned).
    virtual void setEventHandler(EventHandler handler) = 0;
    // Connects to the server the environment names (SPEECHD_ADDRESS, else the
    // user's own socket), never starting one. Empty on success, else why not.
    virtual std::string open(const std::string &clientName) = 0;
    virtual bool setLanguage(const std::string &code) = 0;
    virtual bool setRate(int rate) = 0;
    virtual bool setPitch(int pitch) = 0;
    virtual bool setVolume(int volume) = 0;
    virtual bool setVoice(const std::string &name) = 0;
    // Queues a text; its message id, or -1 when the server refused it.
    virtual int say(const std::string &text) = 0;
    // Every synthesis voice of the current output module, over a connection
    // of its own that gives up after `timeLimitMs`. False with `error` set
    // when they could not be listed.
    virtual bool listVoices(std::vector<Voice> &voices, int timeLimitMs, std::string &error) = 0;
};

// The speech library's entry: `SpeechServerClient *quorvel_create_speech_client()`.
inline constexpr const char *kSpeechClientFactory = "quorvel_create_speech_client";
inline constexpr const char *kSpeechLibraryName = "quorvel_speechd_plugin";

}  // namespace quorvel
