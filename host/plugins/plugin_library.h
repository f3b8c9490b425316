#pragma once

#include "engine/lazy_library.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace quorvel::host {

// A plug-in implementation kept in a library of its own, in the plugins
// folder beside the executable. Loading one pulls in what it is built on
// (gRPC and protobuf for the document database, libcups for the printers),
// which would cost the start-up tens of milliseconds before the window could
// show; so it is loaded after the window shows, on a background thread, or
// at the first call that needs it, whichever comes first. A loaded library
// stays loaded for the life of the process.
class PluginLibrary {
public:
    // `baseName` without prefix or suffix ("quorvel_firestore_plugin");
    // `factorySymbol` names the library's C entry that creates the plug-in.
    PluginLibrary(QString folder, QString baseName, QByteArray factorySymbol);

    // Loads the library once, from any thread, and answers its factory; null
    // when it cannot be loaded, with errorString() saying why.
    QFunctionPointer factory();
    QString errorString() const;
    // A new plug-in made by the library's factory (a `T *(*)()`); null when
    // the library cannot be loaded.
    template <typename T>
    std::unique_ptr<T> create()
    {
        const auto make = reinterpret_cast<T *(*)()>(factory());
        return std::unique_ptr<T>(make ? make() : nullptr);
    }

    // The plugins folder beside the running executable.
    static QString defaultFolder();

private:
    LazyLibrary m_library;
    const QByteArray m_symbol;
};

}  // namespace quorvel::host
