#pragma once

#include <QString>

namespace quorvel::test {

// Folder where ctest fixtures leave their addresses.
QString testRunDir();
// "127.0.0.1:PORT" of the Firestore emulator started by the `firestore`
// fixture; empty when it is not running.
QString firestoreEmulatorHost();
// A fresh private folder below the system's temporary folder, removed with
// everything in it when the test process ends normally (kept when
// QUORVEL_KEEP_TEST_DATA is set, for looking at it afterwards).
QString makeScratchDir(const QString &prefix);
// Whether the run is a continuous-integration run (CI=true or CI=1): a test
// whose real part (Xvfb, dbus-daemon, cupsd, the emulator) is missing then
// fails instead of skipping, so a missing install step cannot pass unseen.
bool underCi();
// A free TCP port on 127.0.0.1.
int freeLoopbackPort();

}  // namespace quorvel::test

// In a test body or SetUp: without the real part, skip (fail under CI).
#define QUORVEL_REQUIRE_REAL_PART(present, what)                                          \
    do {                                                                                  \
        if (!(present)) {                                                                 \
            if (::quorvel::test::underCi())                                               \
                GTEST_FAIL() << (what) << " is missing, and CI runs need every real part"; \
            GTEST_SKIP() << (what) << " is missing";                                      \
        }                                                                                 \
    } while (false)
