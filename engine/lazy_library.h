#pragma once

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <QtGlobal>
#include <mutex>

namespace quorvel {

// A shared library loaded at its first use instead of with the program.
// Every library the application is linked with is loaded, and its symbols
// looked up, before the first window can show; one that only some screens or
// background tasks need (OpenSSL for the update signature, the plug-in
// libraries) costs the start-up less when it is loaded here, the first time
// a function of it is asked for. Loading is tried once, from any thread; a
// loaded library stays loaded for the life of the process.
class LazyLibrary {
public:
    // `fileName` is a path, or, with `version` of 0 or more, a library's name
    // without prefix or suffix ("crypto" and 3 for libcrypto.so.3), found
    // where the system finds the libraries programs are linked with.
    explicit LazyLibrary(QString fileName, int version = -1);

    // Loads the library if that was not tried yet; false when it cannot be
    // loaded, with errorString() saying why.
    bool load();
    // The address of `symbol` (loading the library first); null when the
    // library cannot be loaded or has no such symbol, with errorString()
    // saying why.
    QFunctionPointer resolve(const char *symbol);
    // The same, as a pointer of the function's own type:
    // `library.function<decltype(&name)>("name")`.
    template <typename Function>
    Function function(const char *symbol)
    {
        return reinterpret_cast<Function>(resolve(symbol));
    }
    QString errorString() const;

private:
    mutable std::mutex m_mutex;
    QLibrary m_library;
    bool m_tried = false;
    bool m_loaded = false;
    QString m_error;
};

}  // namespace quorvel

// A function of a LazyLibrary, typed as the declaration in the library's own
// header says (the header is read for the type only; nothing links to it).
#define QUORVEL_LAZY_FUNCTION(library, name) (library).function<decltype(&name)>(#name)
