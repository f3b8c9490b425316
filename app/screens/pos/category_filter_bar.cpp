/*
 * Shows a sideways scrolling row of category buttons, led by "All", above a button for editing the
 * categories. The constructor builds the frame with an empty row, and setEntries fills it and must
 * be called again whenever the categories or the selection change. A click only reports the chosen
 * id through the callback; the bar stores no selection of its own.
 */
#include "app/screens/pos/category_filter_bar.h"

#include "app/screens/pos/catalogue_rules.h"
#include "app/theme/app_colors.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/button_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

// onChoose is called without a check, so it must hold a function; onEditCategories may be empty,
// and its button then does nothing.
CategoryFilterBar::CategoryFilterBar(std::function<void(std::optional<int64_t>)> onChoose,
                                     std::function<void()> onEditCategories, QWidget *parent)
    : QWidget(parent), m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("categoryFilterBar"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setFixedHeight(45);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Created without a parent because setWidget hands it to the scroll area. Its layout has to be
    // in place before that call, or Qt may not show the contents.
    auto *host = new QWidget;
    m_row = new QHBoxLayout(host);
    m_row->setContentsMargins(12, 0, 12, 0);
    m_row->setSpacing(24);
    scroll->setWidget(host);
    col->addWidget(scroll);
    // Qt reads a single & in a button's text as a shortcut mark, hence the detour for this label.
    m_editCategories = new QPushButton(literalButtonText(QStringLiteral("Edit & Add Categories")), this);
    m_editCategories->setObjectName(QStringLiteral("filterEditCategoriesButton"));
    connect(m_editCategories, &QPushButton::clicked, this, [onEditCategories] {
        if (onEditCategories)
            onEditCategories();
    });
    col->addWidget(m_editCategories, 0, Qt::AlignHCenter);
}

void CategoryFilterBar::setEntries(const QList<Json> &categories, std::optional<int64_t> selected)
{
    // Deleting a layout item does not delete its widget, so both are deleted. The trailing stretch
    // is an item without a widget and goes here too, to be added again at the end.
    while (QLayoutItem *item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto entry = [&](const QString &name, std::optional<int64_t> id, bool on) {
        auto *b = new QPushButton(name);
        b->setObjectName(QStringLiteral("filterEntry"));
        b->setProperty("kind", QStringLiteral("text"));
        b->setCursor(Qt::PointingHandCursor);
        b->setCheckable(true);
        b->setChecked(on);
        const QColor primary = AppColors::primary();
        setThemedStyleSheet(b, [=] {
            return QStringLiteral("QPushButton { font-size: 16px; border: none; padding: 4px 0; color: %1; %2 "
                                  "border-bottom: 2px solid %3; min-width: %4px; }")
                .arg(on ? primary.name() : AppColors::getTextSecondaryColor().name(),
                     on ? QStringLiteral("font-weight: 600;") : QStringLiteral("font-weight: 400;"),
                     on ? primary.name() : QStringLiteral("transparent"))
                .arg(8 * name.size() + 8);
        });
        // The id is captured by value, as it must outlive this call; "All" reports an empty one.
        connect(b, &QPushButton::clicked, this, [this, id] { m_onChoose(id); });
        m_row->addWidget(b);
    };
    entry(QStringLiteral("All"), std::nullopt, !selected);
    // Two empty optionals compare equal, so without the e.id test every category lacking an id
    // would be marked along with "All" when nothing is selected.
    for (const auto &e : CatalogueRules::filterEntries(categories))
        entry(e.name, e.id, e.id && selected == e.id);
    // Takes up the spare width so that a few entries stay at the left instead of spreading out.
    m_row->addStretch(1);
}

}  // namespace quorvel
