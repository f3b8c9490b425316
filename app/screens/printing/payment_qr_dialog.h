#pragma once

#include "app/models/order.h"
#include "app/models/order_item.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

namespace quorvel {

class ModalOverlay;
class QrCodeView;

// The UPI payment QR code for one order's amount, shown as a dialog. It only
// displays: it records nothing and never learns whether the customer paid.
// The UPI id, payee name, logo and amount are read once when it opens.
class PaymentQrDialog : public QFrame {
    Q_OBJECT
public:
    // What the dialog reads while loading (replaceable in tests).
    struct Sources {
        std::function<QCoro::Task<void>()> openPreferences;
        std::function<std::optional<QString>()> storedUpiId;
        // Fetches the organization's record when it is not held yet, so that
        // its configuration can be read (a session that has not opened the
        // Profile tab holds none).
        std::function<QCoro::Task<void>()> loadOrganization;
        std::function<std::optional<QString>()> configUpiId;  // the configuration's "upi_id" as text
        std::function<std::optional<QString>()> organizationName;
        std::function<std::optional<QString>()> logoUrl;
        static Sources fromApplication();
    };
    enum class State { Loading, NoUpiId, Qr };

    // `orderItems`: the order's cached items (empty while they are not loaded,
    // and for an unsaved bill).
    PaymentQrDialog(Order order, QList<OrderItem> orderItems, Sources sources, QWidget *parent = nullptr);

    static ModalOverlay *open(QWidget *anchor, const Order &order, const QList<OrderItem> &orderItems);

    State state() const { return m_state; }
    QString paymentLink() const { return m_link; }
    // The card's side for a window `windowWidth` wide.
    static int qrCardSide(int windowWidth);

signals:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> loadData();
    void generateQrCode();
    void showState(State state);
    QWidget *buildLoadingState();
    QWidget *buildNoUpiIdState();
    QWidget *buildQrCodeContent();
    void layoutQrCard();

    Order m_order;
    QList<OrderItem> m_items;
    Sources m_sources;
    State m_state = State::Loading;
    std::optional<QString> m_upiId;
    QString m_payeeName;
    std::optional<QString> m_logoUrl;
    std::optional<double> m_amount;
    QString m_link;
    QStackedLayout *m_stack = nullptr;
    QPointer<QWidget> m_qrCard;
    QPointer<QrCodeView> m_qrView;
    QPointer<QWidget> m_logoSquare;
};

}  // namespace quorvel
