#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace quorvel {

// The bar on top of the menu screen. On narrow windows it carries the
// organization's logo, the table badge, the search toggle and the printer,
// sort, compact-view and edit-mode buttons; on wide ones only the table badge
// (the toolbar above the catalogue has the rest). The menu screen connects
// the buttons and draws their state.
class MenuAppBar : public QWidget {
    Q_OBJECT
public:
    explicit MenuAppBar(QWidget *parent = nullptr);

    // The narrow layout's row (logo, badge and buttons).
    QWidget *narrowPart() const { return m_narrow; }
    QLabel *narrowBadge() const { return m_badgeNarrow; }
    QLabel *wideBadge() const { return m_badgeWide; }
    QToolButton *searchToggle() const { return m_searchToggle; }
    QToolButton *printerButton() const { return m_printer; }
    QToolButton *sortButton() const { return m_sort; }
    QToolButton *compactButton() const { return m_compact; }
    QToolButton *editButton() const { return m_edit; }

private:
    QWidget *m_narrow = nullptr;
    QLabel *m_badgeNarrow = nullptr;
    QLabel *m_badgeWide = nullptr;
    QToolButton *m_searchToggle = nullptr;
    QToolButton *m_printer = nullptr;
    QToolButton *m_sort = nullptr;
    QToolButton *m_compact = nullptr;
    QToolButton *m_edit = nullptr;
};

}  // namespace quorvel
