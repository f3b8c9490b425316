#pragma once

#include "app/theme/brightness.h"

#include <QColor>
#include <QPalette>
#include <QString>

namespace quorvel {

// One built theme: its brightness and primary colour, the palette and the
// style sheet that carry it to every widget.
struct ThemeData {
    Brightness brightness = Brightness::Light;
    QColor primary;
    QPalette palette;
    QString styleSheet;
};

}  // namespace quorvel
