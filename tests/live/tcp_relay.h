#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel::test {

// A TCP relay on 127.0.0.1 between a client under test and a server, on a
// thread of its own, that can break the connections it carries the ways a
// network does: closed at once, closed part-way through what the server
// sends, or frozen (open, but nothing passes any more).
class TcpRelay {
public:
    explicit TcpRelay(const QString &upstreamHostPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    QString hostPort() const;
    bool isListening() const { return m_listenFd >= 0; }

    // Closes every open connection, both ways; returns once they are closed.
    void cutAll();
    // While held, a new connection is closed as soon as it is accepted, so
    // the client stays cut off until released.
    void holdNewConnections(bool hold);
    // Every connection open now passes nothing any more but stays open;
    // connections opened later pass as usual.
    void freezeAll();
    // Each connection open now is closed once `bytes` more have come from
    // the server (what came up to that point is passed on).
    void cutAfterServerBytes(int64_t bytes);
    // The next gRPC message the server sends on a connection open now is
    // garbled: its first byte is made a field number 0, which no protobuf
    // message can hold. The HTTP/2 and gRPC framing around it stay intact.
    // With `lengthToo`, its gRPC header announces 16 MiB more than it holds
    // instead, so that what follows is taken for the rest of it.
    void garbleNextServerMessage(bool lengthToo = false);
    int messagesGarbled() const { return m_garbled.load(); }

    int64_t serverBytes() const { return m_serverBytes.load(); }
    int connectionsAccepted() const { return m_accepted.load(); }

private:
    // Where the bytes from the server are in their HTTP/2 frames and in the
    // gRPC messages those carry (plain-text HTTP/2, as to the emulator).
    struct ServerScan {
        struct Message {
            unsigned char header[5] = {};
            int headerHave = 0;
            int64_t bodyLeft = 0;
            bool atBodyStart = false;
            bool lengthGarbled = false;  // this header announces 16 MiB more
        };
        unsigned char header[9] = {};
        int headerHave = 0;
        int64_t payloadLeft = 0;
        bool data = false;  // a DATA frame without padding
        uint32_t stream = 0;
        std::map<uint32_t, Message> messages;  // by HTTP/2 stream
    };
    struct Pair {
        int client = -1;
        int server = -1;
        bool frozen = false;
        int64_t cutAfter = -1;  // server bytes still to pass before the cut
        bool garble = false;    // the next message from the server is garbled
        bool garbleLength = false;  // ... in its length
        std::shared_ptr<ServerScan> scan = std::make_shared<ServerScan>();
    };
    // Follows `n` bytes from the server; garbles one message if `p` asks for it.
    void scanServerBytes(Pair &p, char *bytes, int64_t n);
    void run();
    void wakeLoop();
    static void closePair(Pair &p);

    std::string m_upHost;
    int m_upPort = 0;
    int m_listenFd = -1;
    int m_port = 0;
    int m_wakePipe[2] = {-1, -1};
    std::mutex m_mutex;  // m_pairs and the orders below
    std::vector<Pair> m_pairs;
    bool m_cut = false;
    std::condition_variable m_cutDone;
    bool m_freeze = false;
    int64_t m_cutAfter = -1;
    bool m_garble = false;
    bool m_garbleLength = false;
    std::atomic<int> m_garbled{0};
    std::atomic<bool> m_hold{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_serverBytes{0};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

}  // namespace quorvel::test
