#pragma once

#include "app/services/desktop_opener.h"

#include <QStringList>

namespace quorvel::test {

// Stands in for the desktop's file opening while it lives: records what the
// program asked to open or show, and opens nothing. Put back on destruction,
// also when a test stops at a failed assertion.
class RecordingFileOpener final : public DesktopOpener {
public:
    RecordingFileOpener() { DesktopOpener::setInstance(this); }
    ~RecordingFileOpener() override { DesktopOpener::setInstance(nullptr); }
    RecordingFileOpener(const RecordingFileOpener &) = delete;
    RecordingFileOpener &operator=(const RecordingFileOpener &) = delete;

    bool openFile(const QString &path) override
    {
        opened << path;
        return answer;
    }
    bool showInFolder(const QString &path) override
    {
        shown << path;
        return true;
    }

    bool answer = true;  // what openFile reports
    QStringList opened, shown;
};

}  // namespace quorvel::test
