/*
 * Builds the whole screen in its constructor: one title label above empty space.
 */
#include "app/screens/placeholder_screen.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

PlaceholderScreen::PlaceholderScreen(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("placeholderScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    auto *label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setFont(AppFonts::heading3().font());
    // Passed as a function, not a finished string, so the colour is looked up anew whenever the
    // style is built.
    setThemedStyleSheet(label, [=] { return QStringLiteral("color: %1;").arg(cssColor(AppColors::getTextPrimaryColor())); });
    col->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
    // Takes up the remaining height, which keeps the title at the top.
    col->addStretch(1);
}

}  // namespace quorvel
