#pragma once

#include "app/models/order_item.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace quorvel {

class ModalOverlay;
class PrinterActionButton;

// The frame the bill and kitchen-ticket previews share: a frosted panel with
// a header (symbol, title, close icon), a scrollable body and a footer with
// an outlined "Close" and the print button. Its size follows the window it is
// shown over through `sizeFor`.
class PreviewFrame : public QWidget {
    Q_OBJECT
public:
    using SizeRule = std::function<QSize(const QSize &window, const QSize &contentHint)>;
    struct Style {
        bool ruledHeader = false;  // a thin rule under the header
        int bodyMinHeight = 120;
    };

    PreviewFrame(char16_t glyph, const QString &title, QWidget *body, PrinterActionButton *printButton,
                 SizeRule sizeFor, Style style, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }
    // The size rule alone decides the height, not the wrapped texts.
    bool hasHeightForWidth() const override { return false; }
    PrinterActionButton *printButton() const { return m_printButton; }

    // Shows the frame over the window of `anchor`, dismissible by a click
    // outside; `onClosed` runs once when it closes, however it closes.
    static ModalOverlay *open(QWidget *anchor, PreviewFrame *frame, std::function<void()> onClosed);

    // A line's name as the previews show it: its product name, else its
    // product's name, else "Product <id>"; with a full product that has
    // variants, " - " and the first variant's label (or variant name).
    static QString lineName(const OrderItem &item);
    // The lines whose status is not "cancelled", in their order.
    static QList<OrderItem> activeLines(const QList<OrderItem> &items);

signals:
    void closeRequested();

private:
    QWidget *m_body = nullptr;
    PrinterActionButton *m_printButton = nullptr;
    SizeRule m_sizeFor;
};

}  // namespace quorvel
