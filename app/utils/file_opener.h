#pragma once

#include <QString>

namespace quorvel {

// Opens saved files with the desktop's default application and shows them in
// the file manager. Never through a shell: the desktop's URL handler, the
// file manager's D-Bus interface, then the folder itself.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // True when the desktop accepted the file.
    virtual bool openFile(const QString &path) = 0;
    // The folder with the file selected, else the folder.
    virtual bool showInFolder(const QString &path) = 0;

    // The process-wide opener (replaceable in tests; nullptr restores it).
    static FileOpener &instance();
    static void setInstance(FileOpener *opener);

    // "Open": the file, else its folder with it selected.
    static void openOrReveal(const QString &path);
};

class DesktopFileOpener final : public FileOpener {
public:
    bool openFile(const QString &path) override;
    bool showInFolder(const QString &path) override;
};

}  // namespace quorvel
