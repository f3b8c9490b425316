#pragma once

#include "app/utils/escpos_style.h"

#include <QString>

namespace quorvel {

// One column of a receipt row: its width in grid units (the widths of a row
// add up to 12), its text and style.
struct EscPosColumn {
    int width = 12;
    QString text;
    EscPosStyle style;
};

}  // namespace quorvel
