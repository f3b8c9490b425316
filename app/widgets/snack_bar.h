#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

namespace quorvel {

// One snack bar as a screen asks for it.
struct SnackBar {
    QString message;
    QString title;                      // optional bold first line
    std::optional<char16_t> icon;       // Material Icons glyph, white
    int iconSize = 20;
    QColor background = QColor::fromRgba(0xFF323232);
    QColor foreground = Qt::white;
    int durationMs = 4000;
    bool floating = false;              // asked to float; every bar is drawn so
    int margin = 16;                    // inset by `margin` (at least 8), rounded
    QString actionLabel;                // empty: no action
    QColor actionColor = Qt::white;
    std::function<void()> onAction;     // runs before the bar hides
};

}  // namespace quorvel
