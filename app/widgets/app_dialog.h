#pragma once

#include "app/widgets/modal_overlay.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>
#include <vector>

namespace quorvel {

// A dialog card: title, text and a row of buttons, shown as a modal overlay.
// Each button closes the dialog with its own result value; closing it any
// other way (outside click or Esc, where allowed) gives a null result.
class AppDialog {
public:
    AppDialog() = delete;

    struct Button {
        QString label;
        QVariant result;
        std::optional<QColor> color;  // text colour; none: the theme primary
        bool filled = false;
    };
    struct TitleIcon {
        char16_t glyph;
        QColor color;
    };
    struct Spec {
        QString title;
        std::optional<TitleIcon> titleIcon;  // a symbol before the title
        QString text;
        QWidget *content = nullptr;  // shown under the text; the card takes it over
        std::vector<Button> buttons;
        bool barrierDismissible = true;
        bool escapeDismissible = true;
    };

    static ModalOverlay *show(QWidget *anchor, const Spec &spec, std::function<void(const QVariant &)> onClosed = {});
    // Builds the card alone (for custom content hosts and screenshots).
    static QWidget *buildCard(const Spec &spec, std::function<void(const QVariant &)> onButton);
    // An empty card of the same look, for dialogs with contents of their own.
    static QFrame *emptyCard();
};

}  // namespace quorvel
