/*
 * Presets a GlassContainer as a button: fixed height, small corners, centred content and a tap
 * action.
 */
#include "app/widgets/glass_button.h"

#include <QLayout>

namespace quorvel {

GlassButton::GlassButton(QWidget *content, std::function<void()> onTap, QWidget *parent) : GlassContainer(nullptr, parent)
{
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCornerRadius(4);
    setBlur(8);
    // Of the 40 pixels of height, 12 above and below leave 16 for the content.
    setPadding(QMargins(16, 12, 16, 12));
    setContent(content);
    // Alignment can only be set on a widget already in the layout, so this must follow
    // setContent().
    if (content)
        layout()->setAlignment(content, Qt::AlignCenter);
    setTapAction(std::move(onTap));
}

}  // namespace quorvel
