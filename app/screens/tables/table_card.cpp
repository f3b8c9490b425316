/*
 * Shows one restaurant table as a clickable card, with its texts and colours worked out by
 * TableCardPresenter. The constructor builds the child widgets once, and which of them exist
 * depends on the active order, the organization slug and the callbacks given. After that only the
 * order panel changes its content, each time the OrderProvider reports a change. A left press
 * shrinks and tilts the card through setPressed(), and the release calls tap() unless a long press
 * has already acted. tap() then chooses a callback by whether the table has an active order.
 */
#include "app/screens/tables/table_card.h"

#include "app/providers/order_provider.h"
#include "app/screens/printing/table_qr_dialog.h"
#include "app/screens/tables/table_card_presenter.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/utils/log.h"
#include "app/widgets/animations.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/button_text.h"
#include "app/widgets/long_press_detector.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {
constexpr char16_t kQrGlyph = 0xef6b;       // qr_code_2
constexpr char16_t kEditGlyph = 0xe8b0;     // receipt
constexpr char16_t kPrintGlyph = 0xe8ad;    // print

// Builds a small button from a single colour: full strength for text and icon, 10 % for the fill
// and 30 % for the border.
QPushButton *actionButton(const QString &text, char16_t glyph, const QColor &color, QWidget *parent)
{
    auto *b = new QPushButton(literalButtonText(text), parent);
    b->setIcon(QIcon(AppIcons::pixmap(glyph, 16, color, 2.0)));
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("tableAction", true);
    // HexArgb writes the alpha into the style sheet; the plain name() would drop it and make the
    // fill and border solid.
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                    " padding: 4px 6px; font-weight: 600; font-size: 11px; }")
                         .arg(color.name(), AppColors::withOpacity(color, 0.10).name(QColor::HexArgb),
                              AppColors::withOpacity(color, 0.30).name(QColor::HexArgb)));
    return b;
}
}  // namespace

// A dot that fades in and out, one second each way. m_level runs between 0 and 1 and is what
// paintEvent() turns into opacity.
BlinkingDot::BlinkingDot(QWidget *parent) : QWidget(parent)
{
    setFixedSize(18, 18);
    // Clicks on the dot pass through to what lies under it, so it does not block the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(1000);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    // Forwards then backwards, without end.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_level = v.toDouble();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // Each end reverses the direction and starts again. A stopped animation that runs
        // backwards starts from its end value, so the level goes from 1 back to 0 without a jump.
        m_animation.setDirection(m_animation.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                       : QAbstractAnimation::Forward);
        m_animation.start();
    });
    // With animations switched off the dot stays fully visible instead of blinking.
    if (Animations::enabled())
        m_animation.start();
    else
        m_level = 1.0;
}

void BlinkingDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor orange = QColor::fromRgba(0xFFFF9800);
    QColor glow = orange;
    // The halo is at most a quarter as strong as the dot: at level 0.5 its alpha is 0.125 and the
    // dot's is 0.5.
    glow.setAlphaF(0.25 * m_level);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(rect());
    QColor fill = orange;
    fill.setAlphaF(m_level);
    p.setBrush(fill);
    // The white outline does not follow the level, so a faint ring remains when the dot has faded
    // out.
    p.setPen(QPen(Qt::white, 1));
    // 12 px wide and centred in the 18 px widget, which leaves 3 px of halo on each side.
    p.drawEllipse(QRectF(3, 3, 12, 12));
}

TableCard::TableCard(const Table &table, Callbacks callbacks, std::optional<QString> organizationSlug,
                     OrderProvider *orders, bool narrow, QWidget *parent)
    : QWidget(parent), m_table(table), m_callbacks(std::move(callbacks)), m_slug(std::move(organizationSlug)),
      m_orders(orders), m_narrow(narrow)
{
    setObjectName(QStringLiteral("tableCard"));
    setCursor(Qt::PointingHandCursor);
    const QColor status = TableCardPresenter::statusColor(m_table);

    m_pressAnimation.setDuration(Animations::duration(150));
    m_pressAnimation.setStartValue(1.0);
    m_pressAnimation.setEndValue(0.92);
    m_pressAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    // Turns the scale into equal margins, which shrink both the painted card, drawn from
    // contentsRect(), and the widgets in the layout. For a card 180 px wide at scale 0.92 the
    // inset is 0.08 * 180 / 2 = 7.2, cut to 7 px. The width sets the top and bottom inset too.
    connect(&m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toDouble();
        const int inset = static_cast<int>((1.0 - m_scale) * width() / 2);
        setContentsMargins(inset, inset, inset, inset);
        update();
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QWidget(this);
    // The attribute would also shut out the buttons inside the frame. Without it, presses that no
    // child handles travel up to the card's own mouse handlers.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    const int pad = m_narrow ? 8 : 12;
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(m_narrow ? 4 : 8);

    // Header: QR button, centred title, a spacer of the button's width.
    const int qrSize = m_narrow ? 24 : 32;
    auto *header = new QHBoxLayout;
    // The QR dialog needs the slug, so without one there is no button. A gap of the same width
    // takes its place, which keeps the title centred against the gap on the right.
    if (m_slug) {
        m_qrButton = new QPushButton(frame);
        m_qrButton->setObjectName(QStringLiteral("tableQrButton"));
        m_qrButton->setFixedSize(qrSize, qrSize);
        // The icon is 10 px smaller than its button: 22 px in the normal layout and 14 px in the
        // narrow one.
        m_qrButton->setIcon(QIcon(AppIcons::pixmap(kQrGlyph, qrSize - 10, QColor(0x42, 0x42, 0x42), 2.0)));
        m_qrButton->setIconSize(QSize(qrSize - 10, qrSize - 10));
        m_qrButton->setStyleSheet(
            QStringLiteral("QPushButton { background: white; border: 1px solid #BDBDBD; border-radius: 6px; }"));
        m_qrButton->setCursor(Qt::PointingHandCursor);
        connect(m_qrButton, &QPushButton::clicked, this, &TableCard::showQrDialog);
        header->addWidget(m_qrButton);
    } else {
        header->addSpacing(qrSize);
    }
    auto *title = new QLabel(TableCardPresenter::title(m_table), frame);
    title->setObjectName(QStringLiteral("tableCardTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    AppTextStyles::heading4().withThemeColor(ThemeTextRole::Primary).withSize(m_narrow ? 13 : 15).withWeight(700).withColor(QColor(0x21, 0x21, 0x21)).applyTo(title);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->addWidget(title, 1);
    header->addSpacing(qrSize);
    layout->addLayout(header);

    auto *badge = new QLabel(TableCardPresenter::statusText(m_table), frame);
    badge->setObjectName(QStringLiteral("tableStatusBadge"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px; padding: 2px 8px;"
                                        " font-weight: 700; font-size: %2px; letter-spacing: 0.5px; }")
                             .arg(status.name())
                             .arg(m_narrow ? 8 : 9));
    layout->addWidget(badge, 0, Qt::AlignHCenter);

    // Body: the table symbol with the blinking dot, seats, the edit hint.
    const int box = m_narrow ? 32 : 40;
    // The host is 8 px larger than the symbol so that the dot can overlap its top right corner.
    // With a 40 px box the host is 48 px, the symbol covers y 6 to 46, and the 18 px dot covers x
    // 30 to 48.
    auto *symbolHost = new QWidget(frame);
    symbolHost->setFixedSize(box + 8, box + 8);
    symbolHost->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *symbol = AppIcons::label(AppIcons::tableRestaurant, box - 14, status, symbolHost);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setGeometry(0, 6, box, box);
    // The glyph keeps its status colour inside the tinted box.
    symbol->setStyleSheet(QStringLiteral("QLabel { color: %3; background: %1; border: 2px solid %2; border-radius: 10px; }")
                              .arg(AppColors::withOpacity(status, 0.10).name(QColor::HexArgb),
                                   AppColors::withOpacity(status, 0.30).name(QColor::HexArgb), status.name()));
    if (m_table.activeOrderId) {
        m_dot = new BlinkingDot(symbolHost);
        m_dot->move(box - 10, 0);
    }
    layout->addWidget(symbolHost, 0, Qt::AlignHCenter);

    // A free table shows its seats; an occupied one leaves them out and gets the order panel
    // further down.
    if (!m_table.activeOrderId) {
        auto *seats = new QLabel(TableCardPresenter::seatsText(m_table), frame);
        seats->setObjectName(QStringLiteral("tableSeats"));
        seats->setAlignment(Qt::AlignCenter);
        seats->setAttribute(Qt::WA_TransparentForMouseEvents);
        AppTextStyles::caption().withColor(QColor(0x75, 0x75, 0x75)).applyTo(seats);
        layout->addWidget(seats);
    }
    // The hint and the detector exist only when a long press has something to do. Otherwise
    // m_longPressed stays false, and a long hold counts as a normal tap.
    if (m_callbacks.onLongPress) {
        auto *hint = new QLabel(QStringLiteral("Long press to edit"), frame);
        hint->setObjectName(QStringLiteral("tableLongPressHint"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setAttribute(Qt::WA_TransparentForMouseEvents);
        AppTextStyles::caption().withSize(9).withColor(QColor(0xBD, 0xBD, 0xBD)).applyTo(hint);
        layout->addWidget(hint);
        m_longPress = new LongPressDetector(this);
        connect(m_longPress, &LongPressDetector::longPressed, this, [this] {
            // Set before the callback, so that the release following the long press is not taken
            // as a tap as well.
            m_longPressed = true;
            if (m_callbacks.onLongPress)
                m_callbacks.onLongPress();
        });
        // The mouse release may reset the pressed state too; setPressed() ignores a repeated
        // value, so the order of the two does not matter.
        connect(m_longPress, &LongPressDetector::longPressReleased, this, [this] { setPressed(false); });
    }
    layout->addStretch(1);

    if (m_table.activeOrderId) {
        // Called before the button row is added, because the panel is appended to the same layout
        // and belongs above the buttons.
        buildOrderPanel(layout);
        auto *bar = new QHBoxLayout;
        bar->setSpacing(6);
        if (m_callbacks.onNavigateToMenuWithOrder) {
            m_editButton = actionButton(QStringLiteral("Edit Order"), kEditGlyph, QColor::fromRgba(0xFF2196F3), frame);
            connect(m_editButton, &QPushButton::clicked, this, [this] {
                if (m_callbacks.onNavigateToMenuWithOrder)
                    m_callbacks.onNavigateToMenuWithOrder();
            });
            bar->addWidget(m_editButton, 1);
        }
        if (m_callbacks.onPrintOrder) {
            m_printButton = actionButton(QStringLiteral("Print KOT/Bill"), kPrintGlyph, QColor::fromRgba(0xFFFF9800), frame);
            connect(m_printButton, &QPushButton::clicked, this, [this] {
                // Reading the order id without a test is valid because this button is created only
                // for a table with an active order.
                log::debug(QStringLiteral("Print from table %1, order %2").arg(m_table.tableNumber).arg(*m_table.activeOrderId));
                if (m_callbacks.onPrintOrder)
                    m_callbacks.onPrintOrder();
            });
            bar->addWidget(m_printButton, 1);
        }
        layout->addLayout(bar);
    }
}

// Creates the labels and the busy indicator once; refreshOrderPanel() later only fills them and
// switches between them. The panel starts as a child of the card and moves to the frame when it is
// added to the layout.
void TableCard::buildOrderPanel(QVBoxLayout *layout)
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("tableOrderPanel"));
    // Presses on the panel go to the card, so tapping the order details acts like tapping the
    // card.
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("QWidget#tableOrderPanel { background: #E3F2FD; border-radius: 8px; }"));
    auto *v = new QVBoxLayout(m_panel);
    v->setContentsMargins(8, 6, 8, 6);
    v->setSpacing(2);
    m_orderNumber = new QLabel(m_panel);
    m_orderNumber->setStyleSheet(QStringLiteral("color: #0D47A1; font-weight: 700;"));
    m_items = new QLabel(m_panel);
    m_items->setStyleSheet(QStringLiteral("color: #616161; font-size: 11px;"));
    m_amount = new QLabel(m_panel);
    m_amount->setStyleSheet(QStringLiteral("color: #2E7D32; font-weight: 700;"));
    auto *row = new QHBoxLayout;
    row->addWidget(m_items);
    row->addStretch(1);
    row->addWidget(m_amount);
    auto *progress = new BusyIndicator(m_panel, 16, 2);
    progress->setColor(Qt::gray);
    m_panelProgress = progress;
    v->addWidget(m_orderNumber);
    v->addLayout(row);
    v->addWidget(m_panelProgress, 0, Qt::AlignHCenter);
    layout->addWidget(m_panel);
    // Without a provider there are no updates, and the panel keeps the state of the first refresh.
    // With the card as receiver, Qt drops the connection when the card is destroyed.
    if (m_orders)
        connect(m_orders, &OrderProvider::changed, this, &TableCard::refreshOrderPanel);
    // Must follow the creation of all labels, as the refresh uses them without testing each one.
    refreshOrderPanel();
}

// Shows either the order texts or the busy indicator, depending on whether the presenter has
// something for this order. Both are set each time, so the panel can also go back to waiting.
void TableCard::refreshOrderPanel()
{
    // A card without an active order has no panel.
    if (!m_panel)
        return;
    const auto panel = TableCardPresenter::orderPanel(m_table, m_orders);
    m_orderNumber->setVisible(panel.has_value());
    m_items->setVisible(panel.has_value());
    m_amount->setVisible(panel.has_value());
    m_panelProgress->setVisible(!panel.has_value());
    if (panel) {
        m_orderNumber->setText(QStringLiteral("Order #") + panel->orderNumber);
        m_items->setText(panel->itemsText);
        m_amount->setText(panel->amountText);
    }
}

// Returns number, items and amount in that order, or an empty list while the panel is missing or
// waiting.
QStringList TableCard::orderPanelTexts() const
{
    // isVisibleTo() asks whether the label would show if the panel did, so the answer is right
    // even when the card itself is not on screen.
    if (!m_panel || !m_orderNumber->isVisibleTo(m_panel))
        return {};
    return {m_orderNumber->text(), m_items->text(), m_amount->text()};
}

void TableCard::showQrDialog()
{
    // The slug is optional, and reading an empty one would be undefined.
    if (m_slug)
        TableQrDialog::open(this, m_table, *m_slug);
}

void TableCard::tap()
{
    log::debug(QStringLiteral("Table %1 tapped, active order %2")
                   .arg(m_table.tableNumber, m_table.activeOrderId ? QString::number(*m_table.activeOrderId)
                                                                  : QStringLiteral("none")));
    // An active order without an onOrderTap callback makes the tap do nothing; it does not fall
    // back to the menu.
    if (m_table.activeOrderId) {
        if (m_callbacks.onOrderTap)
            m_callbacks.onOrderTap();
    } else if (m_callbacks.onNavigateToMenu) {
        m_callbacks.onNavigateToMenu();
    }
}

void TableCard::setPressed(bool pressed)
{
    // Press, release and long-press release all come through here, so a repeated state must not
    // restart the animation.
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    // A stopped animation starts from the beginning of its new direction. A release therefore runs
    // from 0.92 back to 1.0 even when the press was too short to reach 0.92.
    m_pressAnimation.stop();
    m_pressAnimation.setDirection(pressed ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_pressAnimation.start();
    // Tilt and opacity depend on m_pressed and not on the animation, so a repaint is asked for at
    // once.
    update();
}

void TableCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Clears what an earlier press may have left, or this press could lose its tap.
    m_longPressed = false;
    setPressed(true);
    event->accept();
}

void TableCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The pressed look is taken back before tap() runs, and also when the pointer was released
    // outside the card, which cancels the tap.
    setPressed(false);
    // A long press already acted; without one, holding and releasing is a tap.
    if (!m_longPressed && rect().contains(event->position().toPoint()))
        tap();
    m_longPressed = false;
    event->accept();
}

void TableCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor status = TableCardPresenter::statusColor(m_table);
    // Follows the press margins, so the card shrinks with them. The extra pixel on each side
    // leaves room for the outer half of the 1.5 px border.
    const QRectF r = QRectF(contentsRect()).adjusted(1, 1, -1, -1);
    if (m_pressed) {
        // Moves the origin to the centre and back, so the card turns about its middle and not
        // about the widget's corner. QPainter wants degrees: 0.01 radians is about 0.57.
        p.translate(r.center());
        p.rotate(0.01 * 180.0 / M_PI);
        p.translate(-r.center());
    }
    // Light shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 18));
    p.drawRoundedRect(r.translated(0, 2), 16, 16);
    QColor background = Qt::white;
    // While pressed, the white lets a little of the shadow below show through.
    background.setAlphaF(m_pressed ? 0.9 : 1.0);
    p.setBrush(background);
    p.setPen(QPen(AppColors::withOpacity(status, 0.2), 1.5));
    p.drawRoundedRect(r, 16, 16);
    // Header band tinted with the status colour.
    QPainterPath clip;
    clip.addRoundedRect(r, 16, 16);
    // Keeps the square-cornered band inside the rounded card. The path uses the same turned
    // coordinates, so it tilts with the card.
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withOpacity(status, 0.05));
    // Drawn over the white fill but under the child widgets, which Qt paints after their parent.
    // The height is fixed for each layout and does not shrink with a press.
    p.drawRect(QRectF(r.left(), r.top(), r.width(), m_narrow ? 62 : 80));
}

}  // namespace quorvel
