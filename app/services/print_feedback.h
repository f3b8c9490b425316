#pragma once

#include <QColor>
#include <QString>
#include <exception>

class QWidget;

namespace quorvel {

class SnackBarHost;

// The messages and the waiting dialog that the printing screens share.
namespace PrintFeedback {

// A snack bar over the navigator that `anchor` lives in; logged when there is
// none (or `anchor` is gone).
void show(QWidget *anchor, const QString &message, const QColor &background, int durationMs);
void show(SnackBarHost *host, const QString &message, const QColor &background, int durationMs);
void success(QWidget *anchor, const QString &message, int durationMs = 2000);
// On 0xFFE74C3C.
void failure(QWidget *anchor, const QString &message, int durationMs = 3000);

// The text a user reads for a failure: "Exception: " and the message for the
// application's own failures, the plain text for anything else.
QString failureText(const std::exception &e);
// What follows the last "Exception: " of a failure's text (the whole text
// when it holds none).
QString afterLastException(const QString &text);

// The waiting mark of a print: a turning ring over `anchor` (the print
// button), which takes no clicks meanwhile; the rest of the window stays in
// use. Close it with close().
QWidget *showBusy(QWidget *anchor);

}  // namespace PrintFeedback

}  // namespace quorvel
