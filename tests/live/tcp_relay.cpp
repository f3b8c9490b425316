/*
 * Carries bytes between accepted clients and one upstream server with a single poll loop on its
 * own thread. The public calls only leave orders under the mutex and write to a pipe that wakes
 * the loop; the loop copies those orders onto the connections open at that moment, then polls,
 * passes data and accepts. Apart from the destructor, which first joins the thread, only the loop
 * changes the list of pairs or closes their sockets. Server bytes go through a small HTTP/2 and
 * gRPC parser before being written on, so that a chosen message can be damaged in place.
 */
#include "tests/live/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace quorvel::test {

namespace {
int connectTo(const std::string &host, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    // Without this, Nagle's algorithm could hold back small writes and add delays that the network
    // under test does not have.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Passes what is readable on `from` to `to` (at most `limit` bytes when it is
// not negative), shown first to `look` when given (which may change them);
// the byte count, 0 at the end of the stream, -1 on failure.
int64_t pass(int from, int to, int64_t limit, const std::function<void(char *, int64_t)> &look = {})
{
    char buffer[16384];
    // The limit caps the read itself, so bytes past a cut are neither shown to `look` nor passed
    // on. A limit of 0 returns 0, which the caller takes as the end of the stream.
    const size_t want = limit >= 0 ? std::min<size_t>(sizeof buffer, static_cast<size_t>(limit)) : sizeof buffer;
    if (want == 0)
        return 0;
    const ssize_t n = ::read(from, buffer, want);
    if (n <= 0)
        return n;
    if (look)
        look(buffer, n);
    // A socket may take only part of the buffer, so the rest is offered again from where the last
    // write stopped.
    for (ssize_t sent = 0; sent < n;) {
        const ssize_t w = ::write(to, buffer + sent, static_cast<size_t>(n - sent));
        if (w <= 0)
            return -1;
        sent += w;
    }
    return n;
}
}  // namespace

TcpRelay::TcpRelay(const QString &upstreamHostPort)
{
    m_upHost = upstreamHostPort.section(':', 0, 0).toStdString();
    m_upPort = upstreamHostPort.section(':', 1).toInt();
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in `addr` is still 0, so bind lets the system choose a free one and getsockname
    // writes it back into `addr`. If any step fails, no thread is started and isListening() is
    // false.
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(m_listenFd, 16) != 0 || ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &len) != 0
        || ::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        m_listenFd = -1;
        return;
    }
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay()
{
    // The thread has to be joined before anything is closed, since it polls these descriptors and
    // uses m_pairs. The wake-up spares waiting for poll to time out.
    m_stop = true;
    wakeLoop();
    if (m_thread.joinable())
        m_thread.join();
    for (Pair &p : m_pairs)
        closePair(p);
    for (int fd : {m_listenFd, m_wakePipe[0], m_wakePipe[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

QString TcpRelay::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void TcpRelay::wakeLoop()
{
    // The pipe is non-blocking, so this cannot stall a caller that holds the mutex. If the pipe is
    // full the write fails harmlessly: the bytes already in it wake the loop.
    if (m_wakePipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakePipe[1], &c, 1);
    }
}

void TcpRelay::cutAll()
{
    std::unique_lock lk(m_mutex);
    m_cut = true;
    wakeLoop();
    // The wait releases the mutex so that the loop can take the order. The loop clears m_cut only
    // after closing the pairs, hence they are closed on return.
    m_cutDone.wait(lk, [this] { return !m_cut || m_stop; });
}

void TcpRelay::holdNewConnections(bool hold)
{
    m_hold = hold;
}

void TcpRelay::freezeAll()
{
    {
        std::lock_guard lk(m_mutex);
        m_freeze = true;
    }
    wakeLoop();
}

void TcpRelay::cutAfterServerBytes(int64_t bytes)
{
    {
        std::lock_guard lk(m_mutex);
        m_cutAfter = bytes;
    }
    wakeLoop();
}

void TcpRelay::garbleNextServerMessage(bool lengthToo)
{
    {
        std::lock_guard lk(m_mutex);
        m_garble = true;
        m_garbleLength = lengthToo;
    }
    wakeLoop();
}

void TcpRelay::scanServerBytes(Pair &p, char *bytes, int64_t n)
{
    // The parser state lives in the pair because a read can end anywhere, even inside a header;
    // the next call carries on from there.
    ServerScan &s = *p.scan;
    for (int64_t i = 0; i < n;) {
        if (s.payloadLeft == 0) {
            s.header[s.headerHave++] = static_cast<unsigned char>(bytes[i++]);
            if (s.headerHave < 9)
                continue;
            s.headerHave = 0;
            // The frame length is 24 bits, high byte first: 00 01 02 gives 258. A frame with no
            // payload leaves 0 here, so the next byte starts another frame header.
            s.payloadLeft = (int64_t{s.header[0]} << 16) | (int64_t{s.header[1]} << 8) | s.header[2];
            s.data = s.header[3] == 0 && (s.header[4] & 0x8) == 0;
            s.stream = ((uint32_t{s.header[5]} & 0x7f) << 24) | (uint32_t{s.header[6]} << 16) | (uint32_t{s.header[7]} << 8) | s.header[8];
            continue;
        }
        const int64_t take = std::min(n - i, s.payloadLeft);
        s.payloadLeft -= take;
        if (!s.data) {
            i += take;
            continue;
        }
        // Kept per stream, since a gRPC message may span several DATA frames with frames of other
        // streams in between.
        ServerScan::Message &m = s.messages[s.stream];
        for (const int64_t end = i + take; i < end; ++i) {
            if (m.bodyLeft == 0) {
                // Length garbling is only armed at the first byte of a gRPC header. The byte to
                // change is the next one, which may come in a later read, so the message remembers
                // it.
                if (m.headerHave == 0 && p.garble && p.garbleLength) {
                    m.lengthGarbled = true;
                    p.garble = false;
                    ++m_garbled;
                }
                if (m.headerHave == 1 && m.lengthGarbled) {
                    bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) + 1);  // + 16 MiB
                    m.lengthGarbled = false;
                }
                m.header[m.headerHave++] = static_cast<unsigned char>(bytes[i]);
                if (m.headerHave == 5) {
                    m.headerHave = 0;
                    // Computed from the altered header, so the scan counts as the client does:
                    // length bytes 00 00 00 0A become 01 00 00 0A, and 16777226 body bytes are
                    // expected instead of 10.
                    m.bodyLeft = (int64_t{m.header[1]} << 24) | (int64_t{m.header[2]} << 16) | (int64_t{m.header[3]} << 8) | m.header[4];
                    m.atBodyStart = true;
                }
                continue;
            }
            // An empty message has no body byte to change, so the order waits for the next message
            // that has one.
            if (m.atBodyStart && p.garble) {
                bytes[i] = 0;  // tag 0: no protobuf message has a field 0
                p.garble = false;
                ++m_garbled;
            }
            m.atBodyStart = false;
            --m.bodyLeft;
        }
    }
}

void TcpRelay::closePair(Pair &p)
{
    if (p.client >= 0)
        ::close(p.client);
    if (p.server >= 0)
        ::close(p.server);
    p.client = p.server = -1;
}

void TcpRelay::run()
{
    while (!m_stop) {
        {
            // Orders are applied to the pairs present now and then reset, which is why connections
            // accepted later are not affected.
            std::lock_guard lk(m_mutex);
            for (Pair &p : m_pairs) {
                if (m_cut)
                    closePair(p);
                if (m_freeze)
                    p.frozen = true;
                if (m_cutAfter >= 0)
                    p.cutAfter = m_cutAfter;
                if (m_garble) {
                    p.garble = true;
                    p.garbleLength = m_garbleLength;
                }
            }
            m_cut = m_freeze = m_garble = false;
            m_cutAfter = -1;
            m_cutDone.notify_all();
            std::erase_if(m_pairs, [](const Pair &p) { return p.client < 0; });
        }
        std::vector<pollfd> fds{{m_wakePipe[0], POLLIN, 0}, {m_listenFd, POLLIN, 0}};
        std::vector<size_t> owners;  // index into m_pairs of fds[2 + 2k]
        for (size_t i = 0; i < m_pairs.size(); ++i) {
            // A frozen pair is left out of the poll set, so its sockets stay open but unread. The
            // skip also means positions in `fds` no longer match m_pairs, hence `owners`.
            if (m_pairs[i].frozen)
                continue;
            fds.push_back({m_pairs[i].client, POLLIN, 0});
            fds.push_back({m_pairs[i].server, POLLIN, 0});
            owners.push_back(i);
        }
        // The timeout makes the loop look at m_stop and the orders at least once a second, even
        // without a wake-up.
        if (::poll(fds.data(), fds.size(), 1000) <= 0)
            continue;
        if (fds[0].revents) {
            char drain[64];
            while (::read(m_wakePipe[0], drain, sizeof drain) > 0) {
            }
        }
        for (size_t k = 0; k < owners.size(); ++k) {
            Pair &p = m_pairs[owners[k]];
            bool closed = false;
            if (fds[2 + 2 * k].revents)
                closed = pass(p.client, p.server, -1) <= 0;
            if (!closed && fds[3 + 2 * k].revents) {
                const int64_t n = pass(p.server, p.client, p.cutAfter, [&](char *bytes, int64_t count) { scanServerBytes(p, bytes, count); });
                if (n > 0) {
                    m_serverBytes += n;
                    if (p.cutAfter >= 0)
                        p.cutAfter -= n;
                }
                // With 20000 bytes to go, one read passes at most 16384 and leaves 3616; later
                // reads are capped at what remains, and the pair closes when it reaches 0.
                closed = n <= 0 || p.cutAfter == 0;
            }
            if (closed) {
                std::lock_guard lk(m_mutex);
                // Closed pairs are only marked with -1 here. Erasing them inside the loop would
                // shift the indices kept in `owners`.
                closePair(p);
            }
        }
        if (fds[1].revents) {
            const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0 && m_hold) {
                ::close(client);
            } else if (client >= 0) {
                // Connected before the mutex is taken, so a slow upstream does not block callers
                // that only leave an order.
                const int server = connectTo(m_upHost, m_upPort);
                if (server < 0) {
                    ::close(client);
                } else {
                    const int one = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    std::lock_guard lk(m_mutex);
                    m_pairs.push_back({client, server});
                    ++m_accepted;
                }
            }
        }
        std::lock_guard lk(m_mutex);
        std::erase_if(m_pairs, [](const Pair &p) { return p.client < 0; });
    }
}

}  // namespace quorvel::test
