#pragma once

#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QToolButton;

namespace quorvel {

// The search line of narrow windows, under the app bar: the menu's search
// field and a close button. The one search field moves between this bar and
// the wide toolbar, so the text survives a change of layout.
class MenuSearchBar : public QWidget {
    Q_OBJECT
public:
    // The search glyph, also on the app bar's search toggle.
    static constexpr char16_t kSearchGlyph = 0xe8b6;

    explicit MenuSearchBar(QWidget *parent = nullptr);

    // The menu's search field: 40 high, "Search items...", a search icon at
    // its start.
    static QLineEdit *makeField(QWidget *parent);
    // Places the field at the start of the bar, taking the free width.
    void holdField(QLineEdit *field);
    QToolButton *closeButton() const { return m_close; }

signals:
    // The close button was pressed.
    void clearRequested();

private:
    QHBoxLayout *m_slot = nullptr;
    QToolButton *m_close = nullptr;
};

}  // namespace quorvel
