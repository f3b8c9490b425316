/*
 * Builds one bill line as a horizontal row, with the name taking the spare width, then the amount,
 * then the round buttons. Which optional buttons exist is decided once, in the constructor, while
 * the texts can be replaced later through setTexts. The card changes no bill data itself: each
 * click is passed on as a signal, and whoever owns the card acts on it.
 */
#include "app/screens/pos/bill_item_card.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quorvel {

namespace {
constexpr char16_t kRemoveGlyph = 0xe15b;  // remove
constexpr char16_t kAddGlyph = 0xe145;     // add
constexpr char16_t kCancelGlyph = 0xe5c9;  // cancel

// Tints one colour three ways: full strength for the icon, 35% for the border and 10% for the
// fill. HexArgb keeps the alpha in the colour's text, which a plain name() would drop, leaving
// fill and border solid.
QPushButton *roundButton(const QString &name, char16_t glyph, const QColor &color, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFixedSize(30, 30);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(QIcon(AppIcons::pixmap(glyph, 18, color, 2.0)));
    b->setIconSize(QSize(18, 18));
    // The radius of 15 is half the fixed 30 pixel side, which is what makes the button a circle;
    // change both together.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 15px; }")
                         .arg(AppColors::withOpacity(color, 0.10).name(QColor::HexArgb),
                              AppColors::withOpacity(color, 0.35).name(QColor::HexArgb)));
    return b;
}
}  // namespace

BillItemCard::BillItemCard(const QString &nameText, const QString &amountText, bool canRemove, bool canCancel,
                           QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("billItemCard"));
    setProperty("card", true);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(12, 8, 8, 8);
    h->setSpacing(8);
    m_name = new QLabel(nameText, this);
    m_name->setObjectName(QStringLiteral("billItemName"));
    m_name->setWordWrap(true);
    m_name->setMaximumHeight(2 * m_name->fontMetrics().lineSpacing() + 8);
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(600).applyTo(m_name);
    h->addWidget(m_name, 1);
    m_amount = new QLabel(amountText, this);
    m_amount->setObjectName(QStringLiteral("billItemAmount"));
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(700).applyTo(m_amount);
    h->addWidget(m_amount);
    // Without canRemove no button is made and m_remove stays null, so callers of removeButton()
    // must check it before use. The same holds for canCancel and cancelButton().
    if (canRemove) {
        m_remove = roundButton(QStringLiteral("billItemRemove"), kRemoveGlyph, AppColors::error(), this);
        // Signal to signal: the card's own signal carries no line data, so the receiver has to
        // know which line this card stands for.
        connect(m_remove, &QPushButton::clicked, this, &BillItemCard::removeRequested);
        h->addWidget(m_remove);
    }
    m_add = roundButton(QStringLiteral("billItemAdd"), kAddGlyph, AppColors::primary(), this);
    connect(m_add, &QPushButton::clicked, this, &BillItemCard::addRequested);
    h->addWidget(m_add);
    if (canCancel) {
        m_cancel = roundButton(QStringLiteral("billItemCancel"), kCancelGlyph, AppColors::error(), this);
        connect(m_cancel, &QPushButton::clicked, this, &BillItemCard::cancelRequested);
        h->addWidget(m_cancel);
    }
}

QString BillItemCard::nameText() const { return m_name->text(); }
QString BillItemCard::amountText() const { return m_amount->text(); }

// Touches the two labels only. A line that gains or loses its remove or cancel button needs a new
// card.
void BillItemCard::setTexts(const QString &nameText, const QString &amountText)
{
    m_name->setText(nameText);
    m_amount->setText(amountText);
}

}  // namespace quorvel
