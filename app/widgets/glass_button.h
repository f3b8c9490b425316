#pragma once

#include "app/widgets/glass_container.h"

namespace quorvel {

// A glass panel 40 high, as wide as its space, with its content centred and
// a tap action on the whole button.
class GlassButton : public GlassContainer {
    Q_OBJECT
public:
    GlassButton(QWidget *content, std::function<void()> onTap, QWidget *parent = nullptr);
};

}  // namespace quorvel
