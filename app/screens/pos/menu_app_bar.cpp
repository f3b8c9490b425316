/*
 * Builds the widgets of both layouts into one row and leaves showing, hiding and connecting them
 * to the user of the accessors. The narrow part is a single container, so one call hides the logo,
 * badge and buttons together.
 */
#include "app/screens/pos/menu_app_bar.h"

#include "app/screens/pos/menu_search_bar.h"
#include "app/screens/pos/pos_ui.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_logo.h"
#include "app/widgets/network_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace quorvel {

MenuAppBar::MenuAppBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("menuAppBar"));
    setFixedHeight(50);
    // An explicit minimum replaces the one the contents would ask for, so the bar does not keep
    // the window from getting narrower.
    setMinimumWidth(1);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);

    m_narrow = new QWidget(this);
    auto *narrow = new QHBoxLayout(m_narrow);
    narrow->setContentsMargins(0, 0, 0, 0);
    narrow->setSpacing(8);
    auto *logo = new NetworkImage(m_narrow);
    logo->setObjectName(QStringLiteral("organizationLogo"));
    logo->setFixedSize(96, 32);
    logo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Serves both while the logo loads and when loading fails. It captures nothing, so handing out
    // two copies is harmless. The mark is a square as high as the logo's area, at its left end.
    const auto builtIn = [](QPainter &p, const QRect &r) {
        // The mark on its dark tile: the bare white ring would vanish on the light bar.
        const QPixmap pm = AppLogo::tile(r.height(), p.device()->devicePixelRatioF());
        p.drawPixmap(QRect(r.topLeft(), QSize(r.height(), r.height())), pm);
    };
    logo->setPlaceholderPainter(builtIn);
    logo->setErrorPainter(builtIn);
    logo->setUrl(StorageManager::instance().getOrganizationLogo().value_or(QString()));
    narrow->addWidget(logo);
    m_badgeNarrow = new QLabel(m_narrow);
    m_badgeNarrow->setObjectName(QStringLiteral("tableBadge"));
    narrow->addWidget(m_badgeNarrow);
    narrow->addStretch(1);
    m_searchToggle = pos_ui::toolButton(m_narrow, QStringLiteral("appBarSearchButton"), QStringLiteral("Search"));
    m_searchToggle->setText(QString(QChar(MenuSearchBar::kSearchGlyph)));
    narrow->addWidget(m_searchToggle);
    m_printer = pos_ui::toolButton(m_narrow, QStringLiteral("appBarPrinterButton"), QString());
    m_sort = pos_ui::toolButton(m_narrow, QStringLiteral("appBarSortButton"), QStringLiteral("Sort"));
    m_compact = pos_ui::toolButton(m_narrow, QStringLiteral("appBarCompactButton"), QStringLiteral("Compact View"));
    m_edit = pos_ui::toolButton(m_narrow, QStringLiteral("appBarEditButton"), QStringLiteral("Edit Mode"));
    for (QToolButton *b : {m_printer, m_sort, m_compact, m_edit})
        narrow->addWidget(b);
    // The stretch of 1 gives the narrow part all spare width while it is shown.
    row->addWidget(m_narrow, 1);

    m_badgeWide = new QLabel(this);
    m_badgeWide->setObjectName(QStringLiteral("tableBadgeWide"));
    row->addWidget(m_badgeWide);
    // When the narrow part is hidden, this spacer takes the spare width and keeps the wide badge
    // at the left.
    row->addStretch(0);
}

}  // namespace quorvel
