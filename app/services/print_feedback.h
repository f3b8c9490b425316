#pragma once

#include <QColor>
#include <QString>
#include <exception>

class QWidget;

namespace quorvel {

class ModalOverlay;

// The messages and the waiting dialog that the printing screens share.
namespace PrintFeedback {

// A snack bar over the navigator that `anchor` lives in; logged when there is
// none (or `anchor` is gone).
void show(QWidget *anchor, const QString &message, const QColor &background, int durationMs);
void success(QWidget *anchor, const QString &message, int durationMs = 2000);
// On 0xFFE74C3C.
void failure(QWidget *anchor, const QString &message, int durationMs = 3000);

// The text a user reads for a failure: "Exception: " and the message for the
// application's own failures, the plain text for anything else.
QString failureText(const std::exception &e);
// What follows the last "Exception: " of a failure's text (the whole text
// when it holds none).
QString afterLastException(const QString &text);

// A modal dialog holding only a turning progress ring; a click outside and
// Esc leave it open. Close it with close().
ModalOverlay *openLoadingDialog(QWidget *anchor);

}  // namespace PrintFeedback

}  // namespace quorvel
