#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace quorvel {

// Small widgets shared by the analytics screen's two tabs.
class ReportWidgets {
public:
    ReportWidgets() = delete;

    // Takes a widget out of its screen at once (hidden, without parent, out of
    // findChild's reach) and deletes it on the next turn of the event loop, so
    // a widget whose own click started the rebuild is not deleted under it.
    static void discard(QWidget *widget);
    // A 40 x 40 text-kind button showing one glyph, with a tooltip.
    static QPushButton *iconButton(char16_t glyph, const QString &tip, const QString &objectName);
    // A framed card (the theme's card style).
    static QFrame *framedBox(const QString &objectName);
    // A centred icon, title and text (the text label is named "messageText").
    static QWidget *messageView(char16_t icon, const QColor &iconColor, const QString &title, const QString &text);
    // A Material Icons glyph in a label.
    static QLabel *iconLabel(char16_t icon, int size, const QColor &color);
    // A period card of the expense summary: caption, total, "<n> expenses".
    static QFrame *periodCard(const QString &caption, double total, int64_t count, const QColor &color);
    // A summary figure: icon (0: the rupee sign) in a tinted square, value
    // (one line, elided), caption.
    static QFrame *figureCard(char16_t icon, const QColor &color, const QString &value, const QString &caption,
                              const QString &objectName);
};

}  // namespace quorvel
