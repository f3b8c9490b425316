#pragma once

#include <QFrame>

namespace quorvel {

// The banner above the catalogue while the menu is being edited: a drag
// handle and how to reorder the products.
class EditModeInstructions : public QFrame {
    Q_OBJECT
public:
    explicit EditModeInstructions(QWidget *parent = nullptr);
};

}  // namespace quorvel
