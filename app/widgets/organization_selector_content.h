#pragma once

#include "app/screens/sign_in/organization_entry.h"

#include <QList>
#include <QWidget>

class QScrollArea;
class QVariantAnimation;

namespace quorvel {

// The content of the organization sheet: a heading and one 80-px row per
// organization of the phone. A tap on a row chooses it; the keyboard moves a
// highlight (arrow up and down) and Enter chooses the highlighted row. A row
// whose entry has no organization id does not react.
class OrganizationSelectorContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 80;

    explicit OrganizationSelectorContent(QList<OrganizationEntry> entries, QWidget *parent = nullptr);

    int highlightedIndex() const { return m_highlighted; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The height of the visible part of the list (the rest scrolls).
    void setViewportHeight(int height);
    // Where the list is scrolled to, or heading to while it animates.
    int targetScrollTop() const { return m_targetScroll; }

    // Chooses `index` as a tap would.
    void chooseRow(int index);

signals:
    void chosen(qint64 organizationId, const QString &phoneNumber);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKeyEvent(QKeyEvent *event);
    void selectFocusedOrganization();
    void scrollToFocusedItem();
    void moveHighlight(int index);
    void refreshRows();

    QList<OrganizationEntry> m_entries;
    QList<QWidget *> m_rows;
    QScrollArea *m_scroll = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;
    int m_highlighted = 0;
    int m_targetScroll = 0;
};

}  // namespace quorvel
