/*
 * Speaks through libspeechd and lists voices over a separate socket. open() makes the connection,
 * enters the client in g_clients and then switches the events on; from there an event runs from
 * onSpeechEvent() through dispatch() to the client's handler. g_clientsMutex guards both the map
 * and the handlers, because events arrive on the library's own thread. listVoices() needs no open
 * connection: it makes a short-lived SsipLink, which talks to the server directly and is closed on
 * return.
 */
#include "host/plugins/speechd/speechd_client.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvel::host {

namespace {

// The clients by the id the server gave their connection: libspeechd's
// callbacks name the connection only by that id. A client leaves it before
// its connection closes, and an event is handled under the same lock, so no
// event reaches a client that is going.
std::mutex g_clientsMutex;
std::map<size_t, SpeechdClient *> g_clients;

// `known` tells whether the result means anything: for other types the returned Cancelled is just
// a filler, and onSpeechEvent() drops the event.
SpeechServerClient::Event eventOf(SPDNotificationType type, bool &known)
{
    known = true;
    switch (type) {
    case SPD_EVENT_BEGIN:
        return SpeechServerClient::Event::Began;
    case SPD_EVENT_END:
        return SpeechServerClient::Event::Ended;
    case SPD_EVENT_CANCEL:
        return SpeechServerClient::Event::Cancelled;
    default:
        known = false;
        return SpeechServerClient::Event::Cancelled;
    }
}

void onSpeechEvent(size_t messageId, size_t clientId, SPDNotificationType type)
{
    bool known = false;
    const SpeechServerClient::Event event = eventOf(type, known);
    if (known)
        SpeechdClient::dispatch(messageId, clientId, event);
}

using Clock = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as "wait forever". Past the deadline it
// gives 0, so poll() still looks once without waiting.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A plain SSIP conversation over a socket of its own, every step bounded by
// one deadline. libspeechd reads a long answer (thousands of voices) by
// copying it again for every line, which costs seconds of CPU; this reads it
// once.
class SsipLink {
public:
    explicit SsipLink(Clock::time_point deadline) : m_deadline(deadline) {}
    ~SsipLink()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Call once per link: it sets m_fd without closing an earlier socket.
    bool connectTo(const SPDConnectionAddress &address, std::string &error)
    {
        if (address.method == SPD_METHOD_UNIX_SOCKET) {
            sockaddr_un where{};
            where.sun_family = AF_UNIX;
            // The path needs room for its closing zero as well: with a 108-byte sun_path the
            // longest that passes is 107 characters. The strcpy below relies on this check.
            if (!address.unix_socket_name || std::strlen(address.unix_socket_name) >= sizeof(where.sun_path)) {
                error = "the speech server's socket path is not usable";
                return false;
            }
            std::strcpy(where.sun_path, address.unix_socket_name);
            // Non-blocking, so that connect, send and recv return at once and the waiting is done
            // in wait(), which knows the deadline.
            m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            return m_fd >= 0 && finishConnect(::connect(m_fd, reinterpret_cast<sockaddr *>(&where), sizeof where), error);
        }
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const std::string port = std::to_string(address.inet_socket_port);
        // The first address found is the one tried.
        if (::getaddrinfo(address.inet_socket_host ? address.inet_socket_host : "127.0.0.1", port.c_str(), &hints, &found) != 0
            || !found) {
            error = "the speech server's host could not be found";
            return false;
        }
        m_fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int connected = m_fd >= 0 ? ::connect(m_fd, found->ai_addr, found->ai_addrlen) : -1;
        ::freeaddrinfo(found);
        return m_fd >= 0 && finishConnect(connected, error);
    }

    // Sends one command and reads its answer: the lines before the last
    // ("NNN-...") into `lines`, the code of the last ("NNN ...") answered.
    int command(const std::string &text, std::vector<std::string> &lines, std::string &error)
    {
        if (!sendAll(text + "\r\n", error))
            return -1;
        // Emptied for each command, so one vector can serve a whole conversation.
        lines.clear();
        while (true) {
            std::string line;
            if (!readLine(line, error))
                return -1;
            // Three digits and a separator are the least a line can hold; the accesses to line[3]
            // and substr(4) depend on it.
            if (line.size() < 4) {
                error = "the speech server gave an answer that is not SSIP";
                return -1;
            }
            // "249-abc" adds "abc" to the lines and reading goes on; "249 OK" ends the answer with
            // 249.
            if (line[3] == '-') {
                lines.push_back(line.substr(4));
                continue;
            }
            return std::atoi(line.substr(0, 3).c_str());
        }
    }

private:
    bool finishConnect(int result, std::string &error)
    {
        if (result == 0)
            return true;
        if (errno != EINPROGRESS && errno != EAGAIN) {
            error = std::string("the speech server could not be reached: ") + std::strerror(errno);
            return false;
        }
        if (!wait(POLLOUT, error))
            return false;
        // A writable socket means that the attempt is over, not that it succeeded; SO_ERROR holds
        // the outcome, 0 for a connection.
        int failure = 0;
        socklen_t size = sizeof failure;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0) {
            error = std::string("the speech server could not be reached: ") + std::strerror(failure);
            return false;
        }
        return true;
    }

    bool wait(short events, std::string &error)
    {
        while (true) {
            pollfd p{m_fd, events, 0};
            // The time left is worked out anew on each round, so a signal that interrupts poll()
            // does not extend the wait.
            const int ready = ::poll(&p, 1, msLeft(m_deadline));
            if (ready > 0)
                return true;
            if (ready < 0 && errno == EINTR)
                continue;
            error = ready == 0 ? "the speech server did not answer in time" : std::string("poll: ") + std::strerror(errno);
            return false;
        }
    }

    bool sendAll(const std::string &data, std::string &error)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            // send() may take a part of the data; `sent` marks where the next round goes on.
            // MSG_NOSIGNAL turns a closed connection into an error here instead of a SIGPIPE that
            // would end the process.
            const ssize_t n = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                if (!wait(POLLOUT, error))
                    return false;
                continue;
            }
            error = std::string("the speech server closed the connection: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    // Hands out one line without its line ending. One recv() may bring many lines or a piece of
    // one; what is left over stays in m_buffer for the next call.
    bool readLine(std::string &line, std::string &error)
    {
        while (true) {
            const size_t end = m_buffer.find('\n', m_start);
            if (end != std::string::npos) {
                size_t stop = end;
                // The bound keeps the look back inside this line: for an empty line, m_buffer[stop
                // - 1] would belong to the line before.
                if (stop > m_start && m_buffer[stop - 1] == '\r')
                    --stop;
                line.assign(m_buffer, m_start, stop - m_start);
                // Taking a line just moves m_start on. The used part is erased below once no whole
                // line is left, so the buffer is not shifted for every line of a long answer.
                m_start = end + 1;
                return true;
            }
            m_buffer.erase(0, m_start);
            m_start = 0;
            char chunk[65536];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            // A result of 0 means the server closed its end; it falls through to the error at the
            // bottom, and an unfinished last line is not handed out.
            if (n > 0) {
                m_buffer.append(chunk, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                if (!wait(POLLIN, error))
                    return false;
                continue;
            }
            error = "the speech server closed the connection";
            return false;
        }
    }

    // Set once for the whole conversation: time spent connecting is taken from what the commands
    // have left.
    Clock::time_point m_deadline;
    int m_fd = -1;
    std::string m_buffer;
    // Where the unread part of m_buffer begins; everything before it has been handed out.
    size_t m_start = 0;
};

}  // namespace

SpeechdClient::SpeechdClient() = default;

SpeechdClient::~SpeechdClient()
{
    {
        const std::lock_guard lock(g_clientsMutex);
        const auto found = g_clients.find(m_clientId);
        // A client that was never opened still has id 0, which may be another client's key, so the
        // entry goes only if it is this object's.
        if (found != g_clients.end() && found->second == this)
            g_clients.erase(found);
    }
    // Closed after the lock is released, so that an event callback waiting for the mutex can go
    // on, find no entry and return.
    if (m_connection)
        spd_close(m_connection);
}

void SpeechdClient::dispatch(size_t messageId, size_t clientId, Event event)
{
    // Held while the handler runs, which keeps the client alive for that time. The mutex is not
    // recursive: a handler must not call setEventHandler(), open a client or destroy one, and a
    // slow handler holds up the events of all clients.
    const std::lock_guard lock(g_clientsMutex);
    const auto found = g_clients.find(clientId);
    // The cast gives the handler the same int type that say() returns for a message.
    if (found != g_clients.end() && found->second->m_handler)
        found->second->m_handler(static_cast<int>(messageId), event);
}

void SpeechdClient::setEventHandler(EventHandler handler)
{
    // dispatch() may be reading m_handler on libspeechd's thread at this moment.
    const std::lock_guard lock(g_clientsMutex);
    m_handler = std::move(handler);
}

// An empty string means success, anything else is the reason for the failure. With a connection
// already there the call changes nothing, whatever name it is given.
std::string SpeechdClient::open(const std::string &clientName)
{
    if (m_connection)
        return {};
    char *failure = nullptr;
    // No address: the one SPEECHD_ADDRESS names, else the user's own socket.
    // Never started here: a desktop without speech-dispatcher stays without.
    SPDConnection *connection = spd_open2(clientName.c_str(), "announcements", nullptr, SPD_MODE_THREADED, nullptr, 0, &failure);
    if (!connection) {
        // The text is copied before the C string is freed; free() accepts null when no reason was
        // given.
        std::string error = failure ? failure : "speech-dispatcher could not be reached";
        std::free(failure);
        return error;
    }
    std::free(failure);
    const int id = spd_get_client_id(connection);
    // Without an id no event could be matched to this client, so the connection is given up before
    // any member is set.
    if (id < 0) {
        spd_close(connection);
        return "speech-dispatcher did not say who this client is";
    }
    {
        // Entered in the map before the callbacks and notifications below, so that the first event
        // already finds its client.
        const std::lock_guard lock(g_clientsMutex);
        m_connection = connection;
        m_clientId = static_cast<size_t>(id);
        g_clients[m_clientId] = this;
    }
    // The callbacks must be in place before the server is asked to send events.
    connection->callback_begin = onSpeechEvent;
    connection->callback_end = onSpeechEvent;
    connection->callback_cancel = onSpeechEvent;
    if (spd_set_notification_on(connection, SPD_BEGIN) != 0 || spd_set_notification_on(connection, SPD_END) != 0
        || spd_set_notification_on(connection, SPD_CANCEL) != 0)
        return "speech-dispatcher refused to report the end of what it says";
    return {};
}

// This and the four setters below return false without a connection or when libspeechd reports a
// failure; values are passed on without a range check.
bool SpeechdClient::setLanguage(const std::string &code) { return m_connection && spd_set_language(m_connection, code.c_str()) == 0; }

bool SpeechdClient::setRate(int rate) { return m_connection && spd_set_voice_rate(m_connection, rate) == 0; }

bool SpeechdClient::setPitch(int pitch) { return m_connection && spd_set_voice_pitch(m_connection, pitch) == 0; }

bool SpeechdClient::setVolume(int volume) { return m_connection && spd_set_volume(m_connection, volume) == 0; }

bool SpeechdClient::setVoice(const std::string &name) { return m_connection && spd_set_synthesis_voice(m_connection, name.c_str()) == 0; }

int SpeechdClient::say(const std::string &text)
{
    // Priority "message": said in full and in turn, never dropped for a
    // newer text of another program.
    return m_connection ? spd_say(m_connection, SPD_MESSAGE, text.c_str()) : -1;
}

// `voices` is replaced only after the whole list has arrived, so on failure it keeps what it had.
bool SpeechdClient::listVoices(std::vector<Voice> &voices, int timeLimitMs, std::string &error)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs);
    char *failure = nullptr;
    SPDConnectionAddress *address = spd_get_default_address(&failure);
    if (!address) {
        error = failure ? failure : "the speech server's address is not known";
        std::free(failure);
        return false;
    }
    std::free(failure);
    SsipLink link(deadline);
    const bool connected = link.connectTo(*address, error);
    // The address is needed just for connecting, and freeing it here covers both outcomes.
    SPDConnectionAddress__free(address);
    if (!connected)
        return false;
    std::vector<std::string> lines;
    const int named = link.command("SET SELF CLIENT_NAME quorvel:quorvel:voices", lines, error);
    if (named < 0)
        return false;
    // Any code from 200 to 299 counts as success: 208 / 100 is 2, while 300 / 100 is 3.
    if (named / 100 != 2) {
        error = "speech-dispatcher refused the connection (" + std::to_string(named) + ")";
        return false;
    }
    const int listed = link.command("LIST SYNTHESIS_VOICES", lines, error);
    if (listed < 0)
        return false;
    if (listed / 100 != 2) {
        error = "speech-dispatcher did not list its voices (" + std::to_string(listed) + ")";
        return false;
    }
    voices.clear();
    voices.reserve(lines.size());
    for (const std::string &line : lines) {
        // Name, language and variant are parted by tabs. "Anna\ten\tnone" has them at 4 and 7, so
        // the language is the 7 - 4 - 1 = 2 characters from 5, "en", and the variant is "none".
        // With no tab the whole line is the name.
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
        Voice voice;
        voice.name = line.substr(0, first);
        if (first != std::string::npos)
            voice.language = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (second != std::string::npos)
            voice.variant = line.substr(second + 1);
        voices.push_back(std::move(voice));
    }
    // A courtesy whose outcome does not matter: the voices are already stored, and any error it
    // leaves is wiped so that success comes with an empty `error`.
    link.command("QUIT", lines, error);
    error.clear();
    return true;
}

}  // namespace quorvel::host
