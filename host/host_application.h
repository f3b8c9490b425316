#pragma once

#include <QApplication>

namespace quorvel::host {

// The program's application object. An exception thrown while an event is
// handled (a slot, a timer, a key press) is handed to UnhandledExceptions
// instead of ending the program; the event counts as not handled.
class HostApplication : public QApplication {
public:
    HostApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace quorvel::host
