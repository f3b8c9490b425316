#pragma once

#include "app/widgets/modal_overlay.h"

namespace quorvel {

// A modal sheet that slides up from the bottom edge, full width, with rounded
// top corners. A click above it or Esc closes it without a result.
class BottomSheet {
public:
    BottomSheet() = delete;

    static ModalOverlay *show(QWidget *anchor, QWidget *content, std::function<void(const QVariant &)> onClosed = {},
                              bool dismissible = true);
};

}  // namespace quorvel
