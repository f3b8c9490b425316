#pragma once

#include <QString>

namespace quorvel::test {

// Folder where ctest fixtures leave their addresses.
QString testRunDir();
// "127.0.0.1:PORT" of the Firestore emulator started by the `firestore`
// fixture; empty when it is not running.
QString firestoreEmulatorHost();
// A fresh private folder below the system's temporary folder.
QString makeScratchDir(const QString &prefix);
// A free TCP port on 127.0.0.1.
int freeLoopbackPort();

}  // namespace quorvel::test
