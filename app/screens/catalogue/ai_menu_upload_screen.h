#pragma once

#include "app/screens/placeholder_screen.h"

namespace quorvel {

// Upload Menu Photos: pushed as a full page without arguments; back returns to the screen
// that pushed it. A plain page until its area is built.
class AiMenuUploadScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    explicit AiMenuUploadScreen(QWidget *parent = nullptr);
};

}  // namespace quorvel
