#pragma once

#include "app/theme/theme_follow.h"

#include <QColor>
#include <QList>
#include <QMargins>
#include <QString>

#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

namespace quorvel {

// Small widgets shared by the analytics screen's two tabs and the expense screens.
class ReportWidgets {
public:
    ReportWidgets() = delete;

    // Takes a widget out of its screen at once (hidden, without parent, out of
    // findChild's reach) and deletes it on the next turn of the event loop, so
    // a widget whose own click started the rebuild is not deleted under it.
    static void discard(QWidget *widget);
    // Takes every item out of `layout`, its widgets discarded as above.
    static void discardAll(QLayout *layout);
    // A pushed screen's top bar ("appBar"): a back button ("backButton", tooltip
    // `backTip`) that runs `onBack` (none: pops `screen`'s navigator), the title
    // ("appBarTitle") taking the free width, then `actions` in their order.
    static QWidget *appBar(QWidget *screen, const QString &title, const QString &backTip,
                           std::function<void()> onBack = {}, const QList<QWidget *> &actions = {},
                           const QMargins &margins = QMargins(8, 8, 8, 8));
    // A caption over a search field ("searchField", the search glyph in front),
    // the field returned in `field`.
    static QWidget *searchBox(const QString &caption, const QString &placeholder, QLineEdit *&field);
    // A page with the busy ring in its centre.
    static QWidget *loadingView();
    // The message view of a failed load (error icon, `title`, `text`) with a
    // "Retry" button ("retryButton") under it that runs `onRetry`.
    static QWidget *retryView(const QString &title, const QString &text, QObject *context, std::function<void()> onRetry);
    // The round add button floating over a list (`parent` moves it in place).
    static QPushButton *addButton(QWidget *parent, const QString &tip, const QString &objectName);
    // A 40 x 40 text-kind button showing one glyph, with a tooltip.
    static QPushButton *iconButton(char16_t glyph, const QString &tip, const QString &objectName);
    // A framed card (the theme's card style).
    static QFrame *framedBox(const QString &objectName);
    // A centred icon, title and text (the text label is named "messageText").
    static QWidget *messageView(char16_t icon, const ThemeColor &iconColor, const QString &title, const QString &text);
    // A Material Icons glyph in a label.
    static QLabel *iconLabel(char16_t icon, int size, const ThemeColor &color);
    // A period card of the expense summary: caption, total, "<n> expenses".
    static QFrame *periodCard(const QString &caption, double total, int64_t count, const QColor &color);
    // A summary figure: icon (0: the rupee sign) in a tinted square, value
    // (one line, elided), caption.
    static QFrame *figureCard(char16_t icon, const QColor &color, const QString &value, const QString &caption,
                              const QString &objectName);
};

}  // namespace quorvel
