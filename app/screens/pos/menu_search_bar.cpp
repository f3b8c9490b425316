/*
 * Lays out the search line of a narrow window: a close button built here, and in front of it a
 * field made by makeField() and handed over later through holdField().
 */
#include "app/screens/pos/menu_search_bar.h"

#include "app/theme/app_colors.h"
#include "app/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace quorvel {

MenuSearchBar::MenuSearchBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("menuSearchBar"));
    m_slot = new QHBoxLayout(this);
    m_slot->setContentsMargins(12, 4, 12, 4);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("searchCloseButton"));
    m_close->setFont(AppIcons::font(18));
    m_close->setText(QString(QChar(AppIcons::close)));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, &MenuSearchBar::clearRequested);
    m_slot->addStretch(0);
    m_slot->addWidget(m_close);
}

QLineEdit *MenuSearchBar::makeField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("menuSearchField"));
    field->setPlaceholderText(QStringLiteral("Search items..."));
    field->setMinimumHeight(40);
    field->setClearButtonEnabled(false);
    field->addAction(QIcon(AppIcons::pixmap(kSearchGlyph, 18, AppColors::getTextSecondaryColor())),
                     QLineEdit::LeadingPosition);
    return field;
}

void MenuSearchBar::holdField(QLineEdit *field)
{
    // Index 0 puts the field before the spacer and the close button. Its stretch of 1 against
    // their 0 gives it the free width, and the layout makes this bar the field's parent.
    m_slot->insertWidget(0, field, 1);
}

}  // namespace quorvel
