#pragma once

#include <QString>

namespace quorvel::test {

// A Cloud Firestore emulator of the caller's own (tests/support/
// firestore-emulator.sh), for programs that run outside ctest's shared one:
// on a free loopback port fixed for its lifetime, so it can be stopped and
// started again at the same address. Stopped when it goes.
class PrivateEmulator {
public:
    static constexpr int kScriptMs = 270000;  // the script itself gives up after 240 s

    PrivateEmulator();
    ~PrivateEmulator();
    PrivateEmulator(const PrivateEmulator &) = delete;
    PrivateEmulator &operator=(const PrivateEmulator &) = delete;

    bool start();
    bool stop();
    // "127.0.0.1:<port>"
    QString host() const;

private:
    bool run(const QString &command);

    QString m_dir;
    int m_port;
    bool m_started = false;
};

}  // namespace quorvel::test
