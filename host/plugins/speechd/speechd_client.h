#pragma once

#include "app/services/speech_server_client.h"

#include <libspeechd.h>

namespace quorvel::host {

// SpeechServerClient on libspeechd. The connection runs in libspeechd's
// threaded mode: its own thread reads the server's answers and the begin,
// end and cancel events of each message, which reach the event handler on
// that thread.
class SpeechdClient final : public SpeechServerClient {
public:
    SpeechdClient();
    ~SpeechdClient() override;

    void setEventHandler(EventHandler handler) override;
    std::string open(const std::string &clientName) override;
    bool setLanguage(const std::string &code) override;
    bool setRate(int rate) override;
    bool setPitch(int pitch) override;
    bool setVolume(int volume) override;
    bool setVoice(const std::string &name) override;
    int say(const std::string &text) override;
    bool listVoices(std::vector<Voice> &voices, int timeLimitMs, std::string &error) override;

    // Hands a libspeechd event to the client whose connection it came on.
    static void dispatch(size_t messageId, size_t clientId, Event event);

private:
    SPDConnection *m_connection = nullptr;
    size_t m_clientId = 0;
    EventHandler m_handler;
};

}  // namespace quorvel::host
