/*
 * Builds the banner once, in the constructor: a tinted frame of fixed height holding an icon and a
 * label that takes the remaining width. Its colours are read from the theme at that moment and
 * written into the style sheets as text.
 */
#include "app/screens/pos/edit_mode_instructions.h"

#include "app/theme/app_colors.h"
#include "app/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace quorvel {

namespace {
constexpr char16_t kDragHandle = 0xe25d;
}  // namespace

EditModeInstructions::EditModeInstructions(QWidget *parent) : QFrame(parent)
{
    const QColor primary = AppColors::primary();
    // The style sheet selects by this name. A plain QFrame selector would also put the border on
    // the label, as QLabel is itself a QFrame.
    setObjectName(QStringLiteral("editModeInstructions"));
    setFixedHeight(40);
    setStyleSheet(QStringLiteral("QFrame#editModeInstructions { background: %1; border: 1px solid %2; }")
                      .arg(AppColors::withOpacity(primary, 0.1).name(QColor::HexArgb),
                           AppColors::withOpacity(primary, 0.3).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(AppIcons::label(kDragHandle, 20, primary, this));
    auto *text = new QLabel(QStringLiteral("Long press & drag items to reorder within categories"), this);
    text->setObjectName(QStringLiteral("editModeInstructionsText"));
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 500;").arg(primary.name()));
    row->addWidget(text, 1);
}

}  // namespace quorvel
