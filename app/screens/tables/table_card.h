#pragma once

#include "app/models/table.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class LongPressDetector;
class OrderProvider;

// The blinking orange dot on a table with an active order: its fill fades in
// and out over a 2 s cycle for as long as it exists.
class BlinkingDot : public QWidget {
    Q_OBJECT
public:
    explicit BlinkingDot(QWidget *parent = nullptr);
    double level() const { return m_level; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation m_animation;
    double m_level = 0;
};

// One table of the Tables tab: number, state badge, seats or the active
// order's panel, and the actions leading to that order. Every action calls a
// callback of the screen; an action without a callback is not offered.
class TableCard : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onOrderTap;
        std::function<void()> onLongPress;                // owners only
        std::function<void()> onNavigateToMenuWithOrder;  // "Edit Order"
        std::function<void()> onPrintOrder;               // "Print KOT/Bill"
        std::function<void()> onNavigateToMenu;           // a table without an active order
    };

    // `orders` feeds the order panel (tables with an active order only).
    TableCard(const Table &table, Callbacks callbacks, std::optional<QString> organizationSlug,
              OrderProvider *orders, bool narrow, QWidget *parent = nullptr);

    const Table &table() const { return m_table; }
    bool isPressed() const { return m_pressed; }
    double scale() const { return m_scale; }
    BlinkingDot *blinkingDot() const { return m_dot; }
    QPushButton *qrButton() const { return m_qrButton; }
    QPushButton *editOrderButton() const { return m_editButton; }
    QPushButton *printButton() const { return m_printButton; }
    // The order panel's texts ("Order #12", "2 items", "₹250"), empty while
    // the order is not loaded.
    QStringList orderPanelTexts() const;

    // Runs the card's tap as a click on it would.
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setPressed(bool pressed);
    void buildOrderPanel(QVBoxLayout *layout);
    void refreshOrderPanel();
    void showQrDialog();

    Table m_table;
    Callbacks m_callbacks;
    std::optional<QString> m_slug;
    QPointer<OrderProvider> m_orders;
    bool m_narrow = false;

    bool m_pressed = false;
    bool m_longPressed = false;
    double m_scale = 1.0;
    QVariantAnimation m_pressAnimation;
    LongPressDetector *m_longPress = nullptr;

    BlinkingDot *m_dot = nullptr;
    QPushButton *m_qrButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_printButton = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_orderNumber = nullptr;
    QLabel *m_items = nullptr;
    QLabel *m_amount = nullptr;
    QWidget *m_panelProgress = nullptr;
};

}  // namespace quorvel
