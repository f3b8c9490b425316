#pragma once

#include <QString>

#include <functional>

class QScrollArea;
class QWidget;

namespace quorvel {

// The frame the sign-in steps share: the header over a step and the
// transparent scrolling page under it.
class SignInLayout {
public:
    SignInLayout() = delete;

    // A 56 px header in `screen`: a round back arrow ("backButton") that runs
    // `onBack`, and `title` ("headerTitle") centred over the full width.
    static QWidget *header(QWidget *screen, const QString &title, std::function<void()> onBack);
    // A frameless, transparent scroll area in `screen` holding a transparent
    // page named `pageName` (its widget()).
    static QScrollArea *scrollPage(QWidget *screen, const QString &pageName);
};

}  // namespace quorvel
