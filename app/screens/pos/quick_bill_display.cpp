/*
 * Shows the bill being built, as a side column or as a card that folds to a bar, and saves it as
 * an order. Input ends in the shared Bill or in a member here, and refresh() redraws texts,
 * visibility and line cards from both. The main button runs handleGenerateBill(), which checks the
 * bill, then validateCustomer(), then saveOrder(); a saved bill is cleared, for a walk-in sale
 * only once its preview closes. One timer waits for the tables to load, another watches for the
 * edited order being cancelled. A shared alive flag tells waiting coroutines that the panel is
 * gone.
 */
#include "app/screens/pos/quick_bill_display.h"
#include "app/utils/count_text.h"

#include "app/api/customer_service.h"
#include "app/api/failure_text.h"
#include "app/api/network_exception.h"
#include "app/api/timeout_exception.h"
#include "app/api/order_service.h"
#include "app/models/json_read.h"
#include "app/providers/auth_provider.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/screens/pos/pos_ui.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/screens/pos/quick_bill_rules.h"
#include "app/screens/printing/bill_preview_dialog.h"
#include "app/screens/printing/payment_qr_dialog.h"
#include "app/services/haptics_service.h"
#include "app/services/quick_bill_calculation_service.h"
#include "app/services/simple_bill_service.h"
#include "app/theme/app_colors.h"
#include "app/utils/clock.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/widgets/amount_validator.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/network_image.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/toggle_switch.h"
#include "app/utils/field_limits.h"
#include "app/widgets/text_limit.h"

#include <QComboBox>
#include <QCursor>
#include <QHash>
#include <QScrollBar>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {

namespace {

// No answer came (the connection failed or went silent after the bill was
// sent): the back end may or may not have made the order.
bool isOutcomeUnknown(const std::exception_ptr &failure)
{
    // Throwing the stored exception again is the way to sort it by type. saveOrder() uses the
    // result to choose its message: true asks the cashier to press again, false reports a plain
    // failure. `failure` must hold an exception, since rethrowing a null pointer is undefined.
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkException &) {
        return true;
    } catch (const TimeoutException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Code points in the Unicode private use area: they have a shape only in the icon font, so a
// widget that shows one as text must use that font, through AppIcons or its own style sheet.
constexpr char16_t kReceipt = 0xe8b0;
constexpr char16_t kCart = 0xe8cc;
constexpr char16_t kTruck = 0xe558;
constexpr char16_t kPerson = 0xe7fd;
constexpr char16_t kQr = 0xef6b;
constexpr char16_t kEdit = 0xe3c9;
constexpr char16_t kSave = 0xe161;
constexpr char16_t kCancel = 0xe5c9;
constexpr char16_t kExpand = 0xe5ce;
constexpr char16_t kFastFood = 0xe57a;

using pos_ui::textLabel;

// A white glyph on a filled circle: the radius of 14 is half the side of 28. The style sheet
// repeats the font family and size because a font given there wins over setFont(). A caller that
// changes the size, as lineTile() does, must replace the style sheet too.
QPushButton *roundButton(char16_t glyph, const QColor &color, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(QString(QChar(glyph)), parent);
    b->setObjectName(name);
    b->setFont(AppIcons::font(16));
    b->setFixedSize(28, 28);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 14px; border: none;"
                                    " font-family: 'Material Icons'; font-size: 16px; padding: 0; }")
                         .arg(color.name()));
    return b;
}

// A field's text as an amount: empty or unreadable text, and more than a
// bill can hold, count as 0.
double amountOf(const QString &t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && std::fabs(v) <= Money::kMaxAmount ? v : 0.0;
}

// Makes the delivery charge, discount and received fields. Each caller connects textChanged
// itself, because the charge is kept in this panel while the other two amounts belong to the Bill.
QLineEdit *amountField(QWidget *parent, const QString &name, const QString &hint)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setPlaceholderText(hint);
    f->setAlignment(Qt::AlignCenter);
    f->setMinimumHeight(34);
    AmountValidator::install(f);
    return f;
}

}  // namespace

// The context's bill must not be null: it is connected and read without a test. Orders, tables and
// auth may be null, and the parts that need them then do nothing or use an empty value.
QuickBillDisplay::QuickBillDisplay(Context context, QWidget *parent)
    : QWidget(parent)
    , m_ctx(std::move(context))
{
    setObjectName(QStringLiteral("quickBillDisplay"));
    setAttribute(Qt::WA_StyledBackground);
    build();
    connect(m_ctx.bill, &Bill::changed, this, &QuickBillDisplay::refresh);
    // An edit that leaves lines in the bill keeps the key here. saveOrder() compares the new
    // request with the last one itself and makes another key when they differ.
    connect(m_ctx.bill, &Bill::changed, this, [this] {
        if (m_ctx.bill->isEmpty())
            m_saveKey.clear();  // the bill was cleared: the next one is another sale
    });
    if (m_ctx.orders) {
        // Connected before refresh() on purpose: slots run in the order of connection, so lines
        // cancelled in the order have left the bill before the panel is drawn from it.
        connect(m_ctx.orders, &OrderProvider::changed, this, &QuickBillDisplay::takeCancelledOrderItems);
        connect(m_ctx.orders, &OrderProvider::changed, this, &QuickBillDisplay::refresh);
    }
    if (m_ctx.tables)
        connect(m_ctx.tables, &TableProvider::changed, this, &QuickBillDisplay::rebuildTables);
    // Repeats every 2 s until startStatusWatch() stops it; that method is both the starter and the
    // tick.
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(2000);
    connect(m_statusTimer, &QTimer::timeout, this, &QuickBillDisplay::startStatusWatch);
    // Fires once per start. startPreselection() starts it again for as long as the tables are not
    // there, which makes a retry every 500 ms.
    m_preselectTimer = new QTimer(this);
    m_preselectTimer->setInterval(500);
    m_preselectTimer->setSingleShot(true);
    connect(m_preselectTimer, &QTimer::timeout, this, &QuickBillDisplay::startPreselection);
    rebuildTables();
    // Writes to the fields, the switch and the table list, so it has to come after build(). It
    // also gives the panel its first refresh().
    resetForNewBill();
}

// A coroutine that waits for a reply holds its own copy of the flag's pointer, so it can still
// read the flag after the panel is destroyed and return without touching a member.
QuickBillDisplay::~QuickBillDisplay()
{
    *m_alive = false;
}

// Creates the widgets of both layout modes once. Nothing is created again when the mode changes:
// refresh() shows and hides the parts, and only the line cards and the table entries are rebuilt.
// The members set here are used without null tests almost everywhere, so build() must run before
// any other method.
void QuickBillDisplay::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The minimised bar of the overlay.
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("quickBillBar"));
    m_bar->setFixedHeight(60);
    m_bar->setCursor(Qt::PointingHandCursor);
    m_bar->setAttribute(Qt::WA_StyledBackground);
    auto *barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(16, 6, 16, 6);
    m_barCount = textLabel({}, 12, 700, m_bar, QStringLiteral("barCount"));
    m_barCount->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 10px; padding: 3px 8px;")
                                  .arg(AppColors::primary().name()));
    barRow->addWidget(m_barCount);
    auto *barTexts = new QVBoxLayout;
    barTexts->setSpacing(0);
    m_barTotal = textLabel({}, 15, 700, m_bar, QStringLiteral("barTotal"));
    m_barTax = textLabel({}, 11, 400, m_bar, QStringLiteral("barTax"));
    barTexts->addWidget(m_barTotal);
    barTexts->addWidget(m_barTax);
    barRow->addLayout(barTexts, 1);
    barRow->addWidget(AppIcons::label(kExpand, 24, AppColors::primary(), m_bar));
    // The bar is a plain widget without a click signal, so eventFilter() opens the card when a
    // mouse button is released on it.
    m_bar->installEventFilter(this);
    outer->addWidget(m_bar);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("quickBillBody"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(12, 8, 12, 12);
    body->setSpacing(8);
    outer->addWidget(m_body, 1);

    m_closeCard = new QPushButton(QString(QChar(AppIcons::close)), m_body);
    m_closeCard->setObjectName(QStringLiteral("closeCardButton"));
    m_closeCard->setFont(AppIcons::font(18));
    m_closeCard->setFixedSize(32, 32);
    m_closeCard->setCursor(Qt::PointingHandCursor);
    m_closeCard->setStyleSheet(QStringLiteral("QPushButton { font-family: 'Material Icons'; font-size: 18px; border-radius: 16px; padding: 0; }"));
    connect(m_closeCard, &QPushButton::clicked, this, [this] { setMinimized(true); });
    body->addWidget(m_closeCard, 0, Qt::AlignRight);

    // Header (sidebar).
    m_header = new QWidget(m_body);
    m_header->setFixedHeight(56);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(4, 0, 4, 0);
    headerRow->addWidget(AppIcons::label(kReceipt, 22, AppColors::primary(), m_header));
    headerRow->addWidget(textLabel(QStringLiteral("Bill"), 18, 700, m_header));
    headerRow->addStretch(1);
    m_headerCount = textLabel({}, 13, 500, m_header, QStringLiteral("headerCount"));
    headerRow->addWidget(m_headerCount);
    body->addWidget(m_header);

    // Lines: the sidebar's list and the overlay's strip.
    m_linesScroll = new QScrollArea(m_body);
    m_linesScroll->setObjectName(QStringLiteral("billLines"));
    m_linesScroll->setWidgetResizable(true);
    m_linesScroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    m_linesHost = new QWidget;
    m_linesHost->setObjectName(QStringLiteral("billLinesHost"));
    // rebuildLines() casts the host's layout to QBoxLayout, so this host and the strip's host must
    // both keep a box layout.
    new QVBoxLayout(m_linesHost);
    m_linesScroll->setWidget(m_linesHost);
    body->addWidget(m_linesScroll, 1);

    // Switch, delivery charge, table.
    m_switchRow = new QWidget(m_body);
    auto *switchRow = new QHBoxLayout(m_switchRow);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->addStretch(1);
    m_dineInLabel = textLabel(QStringLiteral("Dine In"), 13, 500, m_switchRow);
    m_deliverySwitch = new ToggleSwitch(m_switchRow);
    m_deliverySwitch->setObjectName(QStringLiteral("deliverySwitch"));
    // Both positions are choices: delivery on the primary colour, dine-in on green.
    m_deliverySwitch->setActiveColor(AppColors::primary());
    m_deliverySwitch->setInactiveColor(AppColors::success());
    m_deliveryLabel = textLabel(QStringLiteral("Delivery"), 13, 500, m_switchRow);
    switchRow->addWidget(m_dineInLabel);
    switchRow->addWidget(m_deliverySwitch);
    switchRow->addWidget(m_deliveryLabel);
    switchRow->addStretch(1);
    // clicked() comes from the user and not from setChecked(), so refresh() and setDelivery() can
    // set the switch without starting setDelivery() again.
    connect(m_deliverySwitch, &QAbstractButton::clicked, this, [this](bool on) { setDelivery(on); });
    body->addWidget(m_switchRow);

    m_stripScroll = new QScrollArea(m_body);
    m_stripScroll->setObjectName(QStringLiteral("billStrip"));
    // A tile of 92 below the row's top margin of 8 takes 100 of these 104. Change the three
    // numbers together, as the vertical scroll bar is switched off and cannot reveal what is cut.
    m_stripScroll->setFixedHeight(104);
    m_stripScroll->setWidgetResizable(true);
    m_stripScroll->setFrameShape(QFrame::NoFrame);
    m_stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripHost = new QWidget;
    auto *stripRow = new QHBoxLayout(m_stripHost);
    stripRow->setContentsMargins(0, 8, 0, 0);
    stripRow->setSpacing(8);
    m_stripScroll->setWidget(m_stripHost);

    m_deliveryRow = new QWidget(m_body);
    auto *deliveryRow = new QHBoxLayout(m_deliveryRow);
    deliveryRow->setContentsMargins(0, 0, 0, 0);
    deliveryRow->addWidget(AppIcons::label(kTruck, 20, AppColors::primary(), m_deliveryRow));
    deliveryRow->addWidget(textLabel(QStringLiteral("Delivery Charge"), 13, 500, m_deliveryRow), 1);
    deliveryRow->addWidget(textLabel(Money::kRupeeSign, 14, 600, m_deliveryRow));
    m_deliveryField = amountField(m_deliveryRow, QStringLiteral("deliveryChargeField"), QStringLiteral("0.00"));
    m_deliveryField->setMaximumWidth(110);
    connect(m_deliveryField, &QLineEdit::textChanged, this, [this](const QString &t) {
        // Clearing the field gives 0 and so removes the charge. With 40 stored, typing "-5" leaves
        // the 40 in force although the field shows something else.
        const double v = amountOf(t);
        if (v >= 0)
            m_deliveryCharge = v;  // a negative charge keeps the previous one
        refresh();
    });
    deliveryRow->addWidget(m_deliveryField);
    body->addWidget(m_deliveryRow);

    m_tableRow = new QWidget(m_body);
    auto *tableRow = new QHBoxLayout(m_tableRow);
    tableRow->setContentsMargins(0, 0, 0, 0);
    m_tableCombo = new QComboBox(m_tableRow);
    m_tableCombo->setObjectName(QStringLiteral("tableSelector"));
    m_tableCombo->setPlaceholderText(QStringLiteral("Select Table"));
    m_tableCombo->setMaxVisibleItems(8);
    m_tableState = textLabel({}, 13, 400, m_tableRow, QStringLiteral("tableState"));
    tableRow->addWidget(m_tableCombo, 1);
    tableRow->addWidget(m_tableState, 1);
    // activated() reports a choice made by the user, not setCurrentIndex(). The flag guards the
    // time in which rebuildTables() empties and refills the list.
    connect(m_tableCombo, &QComboBox::activated, this, [this](int index) {
        if (m_updatingTables || !m_ctx.tables)
            return;
        // The "No Table" entry carries no id, so its data is invalid and the choice stays empty.
        // Otherwise the table is looked up again by id, which hands selectTable() the provider's
        // present record and not the state at the time the list was filled. An id that is no
        // longer there also gives no table.
        const QVariant id = m_tableCombo->itemData(index);
        std::optional<Table> choice;
        if (id.isValid()) {
            for (const Table &t : m_ctx.tables->tables()) {
                if (t.id == id.toLongLong())
                    choice = t;
            }
        }
        selectTable(choice);
    });
    body->addWidget(m_tableRow);
    body->addWidget(m_stripScroll);

    // Customer.
    auto *customerBox = new QFrame(m_body);
    customerBox->setObjectName(QStringLiteral("customerBox"));
    auto *customer = new QVBoxLayout(customerBox);
    customer->setContentsMargins(8, 6, 8, 6);
    auto *customerHead = new QHBoxLayout;
    customerHead->addWidget(AppIcons::label(kPerson, 18, AppColors::primary(), customerBox));
    customerHead->addWidget(textLabel(QStringLiteral("Customer Details"), 13, 600, customerBox), 1);
    m_qrButton = new QPushButton(QStringLiteral("Show Payment QR"), customerBox);
    m_qrButton->setObjectName(QStringLiteral("paymentQrButton"));
    m_qrButton->setIcon(QIcon(AppIcons::pixmap(kQr, 16, AppColors::primary())));
    m_qrButton->setProperty("kind", QStringLiteral("text"));
    m_qrButton->setStyleSheet(QStringLiteral("QPushButton { font-size: 12px; padding: 2px 4px; }"));
    m_qrButton->setCursor(Qt::PointingHandCursor);
    connect(m_qrButton, &QPushButton::clicked, this, &QuickBillDisplay::showPaymentQr);
    customerHead->addWidget(m_qrButton);
    customer->addLayout(customerHead);
    // The entry fields and the summary line built below are two views of the same customer:
    // refresh() shows the fields until m_customerValidated is set and the line afterwards.
    m_customerFields = new QWidget(customerBox);
    auto *fields = new QHBoxLayout(m_customerFields);
    fields->setContentsMargins(0, 0, 0, 0);
    m_phone = new QLineEdit(m_customerFields);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    m_phone->setPlaceholderText(QStringLiteral("Phone Number"));
    m_phone->setMaxLength(10);
    m_name = new QLineEdit(m_customerFields);
    m_name->setObjectName(QStringLiteral("nameField"));
    TextLimit::apply(m_name, FieldLimits::forKey("first_name"));
    m_name->setPlaceholderText(QStringLiteral("Customer Name (Optional)"));
    fields->addWidget(m_phone, 1);
    fields->addWidget(m_name, 1);
    for (QLineEdit *f : {m_phone, m_name}) {
        f->setMinimumHeight(35);
        // Typing takes an error away at once. The test keeps normal typing from running a full
        // refresh() on each key.
        connect(f, &QLineEdit::textChanged, this, [this] {
            if (m_validationError) {
                m_validationError.reset();
                refresh();
            }
        });
        // Enter saves like the main button (and, like it, only once).
        connect(f, &QLineEdit::returnPressed, this, [this] { handleGenerateBill(); });
    }
    // Listens to textEdited, which setText() does not emit, so the correction cannot call itself.
    // Typing "new guest" gives "New Guest": the letter at 0 and the one after the space are
    // raised. Letters are replaced one for one, so the old cursor position is still valid and is
    // put back after setText() has moved it to the end.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &t) {
        // Each word starts with a capital.
        QString out = t;
        for (int i = 0; i < out.size(); ++i) {
            if (out[i].isLetter() && (i == 0 || out[i - 1].isSpace()))
                out[i] = out[i].toUpper();
        }
        if (out != t) {
            const int pos = m_name->cursorPosition();
            m_name->setText(out);
            m_name->setCursorPosition(pos);
        }
    });
    customer->addWidget(m_customerFields);
    m_customerLine = new QWidget(customerBox);
    auto *line = new QHBoxLayout(m_customerLine);
    line->setContentsMargins(0, 0, 0, 0);
    m_customerText = textLabel({}, 13, 500, m_customerLine, QStringLiteral("customerText"));
    line->addWidget(m_customerText);
    m_existingChip = textLabel(QStringLiteral("Existing user"), 11, 600, m_customerLine, QStringLiteral("existingChip"));
    m_existingChip->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 2px 6px;")
                                      .arg(AppColors::info().name()));
    line->addWidget(m_existingChip);
    auto *regular = textLabel(QStringLiteral("Regular"), 11, 600, m_customerLine);
    regular->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 2px 6px;")
                               .arg(AppColors::warning().name()));
    line->addWidget(regular);
    line->addStretch(1);
    auto *edit = new QPushButton(QString(QChar(kEdit)), m_customerLine);
    edit->setObjectName(QStringLiteral("editCustomerButton"));
    edit->setFont(AppIcons::font(16));
    edit->setProperty("kind", QStringLiteral("text"));
    edit->setStyleSheet(QStringLiteral("QPushButton { font-family: 'Material Icons'; font-size: 16px; }"));
    edit->setCursor(Qt::PointingHandCursor);
    // Dropping the flag brings the fields back, filled with the accepted values, and makes the
    // next press of the main button run validateCustomer() again. The stored name and phone stay
    // until that check accepts new ones.
    connect(edit, &QPushButton::clicked, this, [this] {
        m_customerValidated = false;
        m_name->setText(m_customerName);
        m_phone->setText(m_customerPhone);
        refresh();
    });
    line->addWidget(edit);
    customer->addWidget(m_customerLine);
    m_validationLabel = textLabel({}, 12, 500, customerBox, QStringLiteral("validationError"));
    m_validationLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::error().name()));
    customer->addWidget(m_validationLabel);
    body->addWidget(customerBox);

    // Totals.
    auto *totalRow = new QHBoxLayout;
    m_totalTitle = textLabel(QStringLiteral("Total"), 16, 600, m_body, QStringLiteral("totalTitle"));
    totalRow->addWidget(m_totalTitle, 1);
    auto *totalCol = new QVBoxLayout;
    totalCol->setSpacing(0);
    m_totalValue = textLabel({}, 20, 800, m_body, QStringLiteral("totalValue"));
    m_totalValue->setAlignment(Qt::AlignRight);
    m_totalDiscount = textLabel({}, 11, 400, m_body, QStringLiteral("totalDiscount"));
    m_totalDiscount->setAlignment(Qt::AlignRight);
    totalCol->addWidget(m_totalValue);
    totalCol->addWidget(m_totalDiscount);
    totalRow->addLayout(totalCol);
    body->addLayout(totalRow);
    m_taxLine = textLabel({}, 12, 400, m_body, QStringLiteral("taxLine"));
    m_taxLine->setAlignment(Qt::AlignRight);
    body->addWidget(m_taxLine);
    m_deliveryLine = textLabel({}, 12, 400, m_body, QStringLiteral("deliveryLine"));
    m_deliveryLine->setAlignment(Qt::AlignRight);
    body->addWidget(m_deliveryLine);

    auto *amounts = new QHBoxLayout;
    auto *discountCol = new QVBoxLayout;
    discountCol->addWidget(textLabel(QStringLiteral("Discount: ") + Money::kRupeeSign, 12, 500, m_body));
    m_discountField = amountField(m_body, QStringLiteral("discountField"), QStringLiteral("0"));
    discountCol->addWidget(m_discountField);
    auto *receivedCol = new QVBoxLayout;
    receivedCol->addWidget(textLabel(QStringLiteral("Received: ") + Money::kRupeeSign, 12, 500, m_body));
    m_receivedField = amountField(m_body, QStringLiteral("receivedField"), QStringLiteral("0"));
    receivedCol->addWidget(m_receivedField);
    amounts->addLayout(discountCol);
    amounts->addLayout(receivedCol);
    body->addLayout(amounts);
    // The typed amount goes to the Bill, not to a member here. The panel is redrawn when the Bill
    // reports the change, and the discount that counts is the one in currentTotals(), not this raw
    // entry.
    connect(m_discountField, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_ctx.bill->setDiscount(amountOf(t)); });
    connect(m_receivedField, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_ctx.bill->setCashReceived(amountOf(t)); });

    // Cash out.
    m_cashOut = new QWidget(m_body);
    m_cashOut->setObjectName(QStringLiteral("cashOut"));
    auto *cash = new QGridLayout(m_cashOut);
    cash->setContentsMargins(0, 0, 0, 0);
    m_cashDiscount = textLabel({}, 13, 500, m_cashOut, QStringLiteral("cashDiscount"));
    m_cashCapWarning = textLabel(QStringLiteral("⚠️ Discount capped at final amount"), 10, 500, m_cashOut,
                            QStringLiteral("discountCapWarning"));
    m_cashCapWarning->setStyleSheet(QStringLiteral("color: #E67E22;"));
    m_cashFinalDetail = textLabel({}, 11, 400, m_cashOut, QStringLiteral("cashFinalDetail"));
    m_cashFinal = textLabel({}, 15, 700, m_cashOut, QStringLiteral("cashFinal"));
    m_changeCaption = textLabel({}, 13, 600, m_cashOut, QStringLiteral("changeCaption"));
    m_changeValue = textLabel({}, 15, 700, m_cashOut, QStringLiteral("changeValue"));
    // The caption has no member of its own; refresh() finds it by this object name and uses the
    // result without a test, so the two names must stay equal.
    cash->addWidget(textLabel(QStringLiteral("Discount"), 13, 500, m_cashOut, QStringLiteral("cashDiscountCaption")), 0, 0);
    cash->addWidget(m_cashDiscount, 0, 1, Qt::AlignRight);
    cash->addWidget(m_cashCapWarning, 1, 0, 1, 2);
    cash->addWidget(textLabel(QStringLiteral("Final Amount"), 13, 500, m_cashOut), 2, 0);
    auto *finalCol = new QVBoxLayout;
    finalCol->setSpacing(0);
    finalCol->addWidget(m_cashFinalDetail, 0, Qt::AlignRight);
    finalCol->addWidget(m_cashFinal, 0, Qt::AlignRight);
    cash->addLayout(finalCol, 2, 1);
    cash->addWidget(m_changeCaption, 3, 0);
    cash->addWidget(m_changeValue, 3, 1, Qt::AlignRight);
    body->addWidget(m_cashOut);

    // Buttons.
    auto *buttons = new QHBoxLayout;
    m_detailsButton = new QPushButton(QStringLiteral("Order Details"), m_body);
    m_detailsButton->setObjectName(QStringLiteral("orderDetailsButton"));
    m_detailsButton->setCursor(Qt::PointingHandCursor);
    m_detailsButton->setMinimumHeight(44);
    m_detailsButton->setProperty("kind", QStringLiteral("outlined"));
    connect(m_detailsButton, &QPushButton::clicked, this, [this] {
        if (!m_ctx.bill->isEmpty() && m_ctx.onShowBillDetails)
            m_ctx.onShowBillDetails();
    });
    m_cancelOrderButton = new QPushButton(QStringLiteral("Cancel Order"), m_body);
    m_cancelOrderButton->setObjectName(QStringLiteral("cancelOrderButton"));
    m_cancelOrderButton->setIcon(QIcon(AppIcons::pixmap(kCancel, 16, Qt::white)));
    m_cancelOrderButton->setMinimumHeight(44);
    m_cancelOrderButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 10px; }")
                                           .arg(AppColors::error().name()));
    connect(m_cancelOrderButton, &QPushButton::clicked, this, &QuickBillDisplay::cancelOrder);
    m_mainButton = new QPushButton(m_body);
    m_mainButton->setObjectName(QStringLiteral("generateBillButton"));
    m_mainButton->setMinimumHeight(44);
    m_mainButton->setCursor(Qt::PointingHandCursor);
    m_mainButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-weight: 700; border-radius: 10px; border: none;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2); }")
            .arg(AppColors::primary().name(), AppColors::primaryLight().name()));
    connect(m_mainButton, &QPushButton::clicked, this, [this] { handleGenerateBill(); });
    buttons->addWidget(m_detailsButton, 1);
    buttons->addWidget(m_cancelOrderButton, 1);
    buttons->addWidget(m_mainButton, 2);
    body->addLayout(buttons);
    // Both rows are kept for arrangeButtons(), which moves the main button to the row below when
    // the panel is too narrow for all buttons side by side.
    m_buttonRow = buttons;
    m_mainButtonRow = new QHBoxLayout;
    body->addLayout(m_mainButtonRow);
    // Installed last, when the buttons exist, because a resize of the body leads to
    // arrangeButtons(), which reads their sizes.
    m_body->installEventFilter(this);
}

// Puts the main button beside the others when their preferred widths fit, else on its own row.
// With preferred widths of 120 and 200 and a spacing of 6 the row needs 326; a body 340 wide has
// 340 - 12 - 12 = 316 left inside its margins, so the main button moves down. The widths depend on
// the label, icon and font, so refresh() calls this after setting them.
void QuickBillDisplay::arrangeButtons()
{
    if (!m_buttonRow)
        return;
    const QMargins margins = m_body->layout()->contentsMargins();
    const int room = m_body->width() - margins.left() - margins.right();
    int need = m_detailsButton->sizeHint().width() + m_mainButton->sizeHint().width() + m_buttonRow->spacing();
    // isHidden() tells whether the button itself was hidden. isVisible() would also be false while
    // the whole panel is out of sight, and the width of the button would then be missing.
    if (!m_cancelOrderButton->isHidden())
        need += m_cancelOrderButton->sizeHint().width() + m_buttonRow->spacing();
    const bool oneRow = need <= room;
    const bool inOneRow = m_buttonRow->indexOf(m_mainButton) >= 0;
    // Without a change there is no move and no signal. This matters because a listener may resize
    // the panel on heightHintChanged, which comes back here through the body's resize event.
    if (oneRow == inOneRow)
        return;
    if (oneRow) {
        m_mainButtonRow->removeWidget(m_mainButton);
        // Appended at the end, which restores the order of build(), with the same stretch of 2.
        m_buttonRow->addWidget(m_mainButton, 2);
    } else {
        m_buttonRow->removeWidget(m_mainButton);
        m_mainButtonRow->addWidget(m_mainButton, 1);
    }
    emit heightHintChanged();
}

// Serves three kinds of widget: the folded bar, the body and the line tiles. Clicks on the first
// and the last are consumed, while the body's resize goes on to the normal handling.
bool QuickBillDisplay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && event->type() == QEvent::MouseButtonRelease) {
        setMinimized(false);
        return true;
    }
    if (watched == m_body && event->type() == QEvent::Resize)
        arrangeButtons();
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == QLatin1String("billLineTile")) {
        auto *release = static_cast<QMouseEvent *>(event);
        auto *tile = static_cast<QWidget *>(watched);
        // The release counts only with the left button and inside the tile, so a cashier who
        // presses and then drags off the tile opens nothing. Whatever the outcome, the event ends
        // here.
        if (release->button() == Qt::LeftButton && tile->rect().contains(release->position().toPoint())
            && m_ctx.onShowBillDetails)
            m_ctx.onShowBillDetails();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// refresh() does not rebuild the table list, whose entries look different in the two modes, so
// that has to be done here as well.
void QuickBillDisplay::setLayoutMode(BillLayoutMode mode)
{
    m_mode = mode;
    rebuildTables();
    refresh();
}

// The early return means that minimizedChanged is sent for a real change only. The signal comes
// after refresh(), so a listener that asks for overlayCardHeight() gets the height of the new
// state.
void QuickBillDisplay::setMinimized(bool minimized)
{
    if (minimized == m_minimized)
        return;
    m_minimized = minimized;
    refresh();
    emit minimizedChanged(minimized);
}

// Empties the two fields with their signals blocked, so the discount and the cash received held by
// the Bill are not touched from here. Without the blockers each clear() would write 0 into the
// Bill.
void QuickBillDisplay::clearAmountFields()
{
    const QSignalBlocker a(m_discountField);
    const QSignalBlocker b(m_receivedField);
    m_discountField->clear();
    m_receivedField->clear();
}

// Returns the panel to the state of a fresh bill: no customer, dine-in, no charge, no table,
// folded, both timers off. It leaves the Bill and the discount and received fields alone;
// clearAmountFields() empties those. As the timers are stopped, begin() is needed again for a bill
// with a preset table or an order to continue.
void QuickBillDisplay::resetForNewBill()
{
    m_customerValidated = false;
    m_customerName.clear();
    m_customerPhone.clear();
    m_isExistingCustomer = false;
    // Reset before the two fields are cleared: their textChanged handler would otherwise find an
    // error and run refresh() with only half of the state reset.
    m_validationError.reset();
    m_phone->clear();
    m_name->clear();
    m_isDelivery = false;
    m_deliveryCharge = 0;
    {
        const QSignalBlocker block(m_deliveryField);
        m_deliveryField->clear();
    }
    m_deliverySwitch->setChecked(false);
    m_selectedTable.reset();
    m_minimized = true;
    m_statusTimer->stop();
    m_preselectTimer->stop();
    rebuildTables();
    refresh();
}

// Starts the work that depends on the bill's origin. Call it once the Bill is filled:
// startPreselection() gives up without a retry on an empty bill, and the status watch needs the id
// of the order being edited.
void QuickBillDisplay::begin()
{
    if (m_ctx.tableId)
        startPreselection();
    if (m_ctx.bill->editingOrderId())
        startStatusWatch();
}

// False for no table as well as for the owner table. Only a true result locks the delivery switch,
// and it also takes part in choosing the main button's label.
bool QuickBillDisplay::isNonOwnerTable() const
{
    return m_selectedTable && !m_selectedTable->isOwnerTable();
}

QString QuickBillDisplay::mainButtonLabel() const
{
    return QuickBillRules::mainButtonLabel({m_saving, m_validating, m_ctx.bill->editingOrderId().has_value(),
                                            isNonOwnerTable()});
}

// Ids of order items, to be compared with a line's orderItemId and not with its uid. The set is
// empty for a new bill, as there is no order whose items could be cancelled. The status is
// compared without regard to case.
QSet<int64_t> QuickBillDisplay::cancelledOrderItemIds() const
{
    QSet<int64_t> out;
    const auto orderId = m_ctx.bill->editingOrderId();
    if (!orderId || !m_ctx.orders)
        return out;
    for (const OrderItem &item : m_ctx.orders->getOrderItems(*orderId)) {
        if (item.status.toLower() == QStringLiteral("cancelled"))
            out.insert(item.id);
    }
    return out;
}

void QuickBillDisplay::takeCancelledOrderItems()
{
    // An order line cancelled anywhere (here, in the details dialog, on
    // another till) leaves the one bill, so that every view of it, the
    // kitchen ticket and the save agree with this panel.
    const QSet<int64_t> cancelled = cancelledOrderItemIds();
    for (const BillLine &line : m_ctx.bill->lines()) {
        if (line.orderItemId && cancelled.contains(*line.orderItemId))
            m_ctx.bill->markOrderItemCancelled(*line.orderItemId);
    }
}

// One source for the figures on the panel, in the request, in the preview and in the payment code,
// so that they agree. A charge kept while delivery is off does not count: with 40 stored and
// dine-in chosen, 0 is passed.
QuickBillTotals QuickBillDisplay::currentTotals() const
{
    return m_ctx.bill->totals(m_isDelivery ? m_deliveryCharge : 0.0, cancelledOrderItemIds());
}

void QuickBillDisplay::setDelivery(bool on)
{
    // The button has already flipped itself when clicked() arrives, so refusing the change also
    // means setting it back to the stored state.
    if (m_selectedTable && !m_selectedTable->isOwnerTable()) {
        // A table order cannot be a delivery.
        m_deliverySwitch->setChecked(m_isDelivery);
        return;
    }
    m_isDelivery = on;
    m_deliverySwitch->setChecked(on);
    if (on) {
        // Delivery and a table exclude each other. The listener is told too, so that it does not
        // go on with a table the panel has dropped.
        m_selectedTable.reset();
        if (m_ctx.onTableSelected)
            m_ctx.onTableSelected(std::nullopt);
    } else if (m_mode == BillLayoutMode::sidebar) {
        // The sidebar drops the charge; the card keeps it for when delivery
        // is turned on again.
        m_deliveryCharge = 0;
        // The blocker stops the field's handler from running refresh() here, before the table list
        // below is rebuilt.
        const QSignalBlocker block(m_deliveryField);
        m_deliveryField->clear();
    }
    rebuildTables();
    refresh();
}

// Single entry for a choice from the list and for the preselection; an empty value removes the
// table. A table other than the owner table also switches delivery off, the counterpart of what
// setDelivery() does. The owner table leaves delivery as it was.
void QuickBillDisplay::selectTable(const std::optional<Table> &table)
{
    m_selectedTable = table;
    if (table && !table->isOwnerTable()) {
        m_isDelivery = false;
        m_deliverySwitch->setChecked(false);
    }
    if (m_ctx.onTableSelected)
        m_ctx.onTableSelected(table);
    rebuildTables();
    refresh();
}

// Fills the list again from the provider, leaving out the owner table, and selects the entry of
// m_selectedTable. Runs when the tables, the mode or the choice change. The entries carry the
// table id as their data, which the combo's handler reads back.
void QuickBillDisplay::rebuildTables()
{
    if (!m_tableCombo)
        return;
    // Set until the end of the method, so that the combo's handler ignores anything it receives
    // while the entries are incomplete.
    m_updatingTables = true;
    m_tableCombo->clear();
    QList<const Table *> candidates;
    if (m_ctx.tables) {
        for (const Table &t : m_ctx.tables->tables()) {
            if (!t.isOwnerTable())
                candidates << &t;
        }
    }
    const bool loading = m_ctx.tables && m_ctx.tables->isLoading();
    const bool sidebar = m_mode == BillLayoutMode::sidebar;
    m_tableCombo->addItem(QStringLiteral("No Table"));
    // Stays -1 when no table is chosen, when the chosen one is the owner table or when it is not
    // listed. The combo then shows its placeholder instead of the "No Table" entry.
    int current = -1;
    for (const Table *t : candidates) {
        if (sidebar) {
            const QString label = QStringLiteral("Table ") + t->tableNumber + (t->isOccupied ? QStringLiteral(" (Occupied)") : QString());
            m_tableCombo->addItem(QIcon(AppIcons::pixmap(0xeac6, 16, t->isOccupied ? AppColors::getTextSecondaryColor() : AppColors::primary())),
                                  label, QVariant(qlonglong(t->id)));
            if (t->isOccupied)
                m_tableCombo->setItemData(m_tableCombo->count() - 1, AppColors::error(), Qt::ForegroundRole);
        } else {
            // The card's dense form: a dot (green free, red occupied) and "T05".
            QPixmap dot(8 * devicePixelRatioF(), 8 * devicePixelRatioF());
            // The pixmap has the size in device pixels and the ratio is stored with it, so the
            // painter below works in units of 8 by 8. On a screen with ratio 2 the dot is 16
            // pixels wide, drawn sharp and shown at 8.
            dot.setDevicePixelRatio(devicePixelRatioF());
            dot.fill(Qt::transparent);
            {
                // The inner block ends the painter before the pixmap is turned into an icon; a
                // pixmap must not be copied or used while it is being painted on.
                QPainter p(&dot);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(t->isOccupied ? AppColors::error() : AppColors::success());
                p.drawEllipse(QRectF(0, 0, 8, 8));
            }
            m_tableCombo->addItem(QIcon(dot), QStringLiteral("T") + t->tableNumber, QVariant(qlonglong(t->id)));
            QFont f = m_tableCombo->font();
            f.setWeight(t->isOccupied ? QFont::Normal : QFont::DemiBold);
            m_tableCombo->setItemData(m_tableCombo->count() - 1, f, Qt::FontRole);
        }
        if (m_selectedTable && m_selectedTable->id == t->id)
            current = m_tableCombo->count() - 1;
    }
    m_tableCombo->setCurrentIndex(current);
    m_tableCombo->setPlaceholderText(sidebar ? QStringLiteral("Select Table") : QStringLiteral("Table"));
    m_tableCombo->setMinimumHeight(sidebar ? 0 : 32);
    m_tableCombo->setMaximumHeight(sidebar ? QWIDGETSIZE_MAX : 32);
    m_tableCombo->setMaxVisibleItems(sidebar ? 8 : 6);
    m_tableCombo->setStyleSheet(!sidebar && m_selectedTable
                                    ? QStringLiteral("QComboBox { border: 1px solid %1; }")
                                          .arg(AppColors::withOpacity(AppColors::primary(), 0.5).name(QColor::HexArgb))
                                    : QString());
    // While loading, or without a table to offer, the combo is hidden. The sidebar then shows a
    // text in its place, and the card, which has little room, shows nothing.
    m_tableCombo->setVisible(!loading && !candidates.isEmpty());
    m_tableState->setVisible(sidebar && (loading || candidates.isEmpty()));
    m_tableState->setText(loading ? QStringLiteral("Loading tables...") : QStringLiteral("No tables available"));
    m_updatingTables = false;
}

// The message host is looked up from the widget's surroundings, which may not be there yet in the
// constructor, so the buttons are registered when the panel appears.
void QuickBillDisplay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    keepMessagesClear();
}

void QuickBillDisplay::keepMessagesClear()
{
    // Messages (a failed save's above all) sit above the panel's buttons,
    // never over them: the cashier presses again or changes the bill at once.
    if (auto *host = SnackBarHost::of(this)) {
        for (QWidget *button : {static_cast<QWidget *>(m_detailsButton), static_cast<QWidget *>(m_cancelOrderButton),
                                static_cast<QWidget *>(m_mainButton)})
            host->keepClear(button);
    }
}

// Registers the buttons once more before showing the bar, in case the host was not there at the
// last show event. Without a host the message still reaches the log.
void QuickBillDisplay::snack(const QString &message, const QColor &color, int ms)
{
    keepMessagesClear();
    if (auto *host = SnackBarHost::of(this)) {
        SnackBar bar;
        bar.message = message;
        bar.background = color;
        bar.durationMs = ms;
        host->show(bar);
    }
    log::plain(QStringLiteral("Bill: ") + message);
}

void QuickBillDisplay::showValidationError(const QString &message)
{
    m_validationError = message;
    const int serial = ++m_validationSerial;
    Q_UNUSED(serial);
    // Each error schedules its own clearing, 3 s later.
    QTimer::singleShot(3000, this, [this] {
        m_validationError.reset();
        refresh();
    });
    refresh();
}

// Four numbers in one string: the mode, whether it is an order line, whether that line can no
// longer be reduced, and whether adding is offered. An order line that cannot be reduced, with
// adding offered, ends in "111". When a further unit makes it reducible the end becomes "101", so
// rebuildLines() replaces the card by one with a minus button. A new condition for a button
// belongs in here too.
QString QuickBillDisplay::lineShape(const BillLine &line, bool isOrderLine) const
{
    // What decides which buttons a line's card or tile carries: a card of
    // the same line and shape is kept and only its texts change.
    const bool atOriginal = isOrderLine && !line.isReducible();
    return QStringLiteral("%1%2%3%4")
        .arg(int(m_mode))
        .arg(isOrderLine ? 1 : 0)
        .arg(atOriginal ? 1 : 0)
        .arg(m_ctx.onAddLine ? 1 : 0);
}

// Buttons keep the uid of their line, never a pointer or a copy, since the Bill may have changed
// since the card was made. A line that is gone, or a callback that is not set, turns the click
// into nothing.
void QuickBillDisplay::runLineAction(quint64 uid, const std::function<void(const BillLine &)> &action)
{
    // The line as it is now, not as it was when its card was drawn.
    if (const BillLine *line = m_ctx.bill->line(uid); line && action)
        action(*line);
}

// Fills a new card or tile and updates a kept one, so both cases show the same. The object name
// tells which of the two it is, and the labels are found by the names given in lineCard() and
// lineTile(). The results are used without a test: rename a label in both places or this crashes.
void QuickBillDisplay::showLineTexts(QWidget *item, const BillLine &line)
{
    const QString name = line.name.isEmpty() ? QStringLiteral("Unknown") : line.name;
    if (item->objectName() == QLatin1String("billLineCard")) {
        item->findChild<QLabel *>(QStringLiteral("quantityChip"))->setText(QStringLiteral("× %1").arg(line.quantity));
        item->findChild<QLabel *>(QStringLiteral("lineName"))->setText(name);
        item->findChild<QLabel *>(QStringLiteral("lineAmount"))->setText(Money::rupees(line.amount()));
        return;
    }
    item->findChild<QLabel *>(QStringLiteral("tileQuantity"))->setText(QString::number(line.quantity));
    auto *tileName = item->findChild<QLabel *>(QStringLiteral("tileName"));
    // Shortened to 78 so that it fits the 80 wide label with a little to spare.
    tileName->setText(tileName->fontMetrics().elidedText(name, Qt::ElideRight, 78));
    item->findChild<NetworkImage *>()->setUrl(line.image.value_or(QString()));
}

// Builds the frame and the buttons only; showLineTexts() at the end fills in what can change
// later. What decides about a button must also be part of lineShape(), otherwise a kept card would
// carry the wrong buttons.
QWidget *QuickBillDisplay::lineCard(const BillLine &line, bool isOrderLine, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("billLineCard"));
    card->setProperty("lineUid", QVariant::fromValue(line.uid));
    card->setProperty("lineShape", lineShape(line, isOrderLine));
    const quint64 uid = line.uid;
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);
    auto *chip = textLabel({}, 12, 700, card, QStringLiteral("quantityChip"));
    chip->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::primary().name()));
    row->addWidget(chip);
    auto *name = textLabel({}, 13, 600, card, QStringLiteral("lineName"));
    name->setMinimumWidth(40);
    // Ignoring the preferred width lets a long name be cut by the card instead of widening the
    // list; the minimum of 40 keeps part of it readable.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name, 1);
    row->addWidget(textLabel({}, 13, 600, card, QStringLiteral("lineAmount")));
    // An order line that cannot be reduced further gets no minus button. Removing it goes through
    // the cancel button, which asks first and changes the saved order, not just the bill.
    const bool atOriginal = isOrderLine && !line.isReducible();
    if (!atOriginal) {
        auto *minus = roundButton(0xe15b, AppColors::error(), card, QStringLiteral("lineMinus"));
        connect(minus, &QPushButton::clicked, this, [this, uid] { runLineAction(uid, m_ctx.onDecreaseLine); });
        row->addWidget(minus);
    }
    if (m_mode == BillLayoutMode::sidebar && m_ctx.onAddLine) {
        auto *plus = roundButton(0xe145, AppColors::primary(), card, QStringLiteral("linePlus"));
        connect(plus, &QPushButton::clicked, this, [this, uid] { runLineAction(uid, m_ctx.onAddLine); });
        row->addWidget(plus);
    }
    if (isOrderLine) {
        auto *cancel = roundButton(kCancel, AppColors::error(), card, QStringLiteral("lineCancel"));
        // The line is looked up on the click, like for the other buttons, and then passed to
        // cancelOrderItem(), which takes the order item id from it.
        connect(cancel, &QPushButton::clicked, this, [this, uid] {
            runLineAction(uid, [this](const BillLine &l) { cancelOrderItem(l); });
        });
        row->addWidget(cancel);
    }
    showLineTexts(card, line);
    return card;
}

// The small form of a line in the card's strip. Positions are fixed, without a layout: the picture
// of 50 has 15 on both sides of it in a width of 80. The remove button follows the same rule as
// the minus button in lineCard(), and there is no plus or cancel button here.
QWidget *QuickBillDisplay::lineTile(const BillLine &line, bool isOrderLine, QWidget *parent)
{
    auto *tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("billLineTile"));
    tile->setProperty("lineUid", QVariant::fromValue(line.uid));
    tile->setProperty("lineShape", lineShape(line, isOrderLine));
    const quint64 uid = line.uid;
    tile->setFixedSize(80, 92);
    tile->setCursor(Qt::PointingHandCursor);
    auto *picture = new NetworkImage(tile);
    picture->setGeometry(15, 8, 50, 50);
    picture->setFit(NetworkImage::Fit::Cover);
    picture->setCornerRadius(8);
    const auto placeholder = [](QPainter &p, const QRect &r) {
        p.fillRect(r, AppColors::withOpacity(AppColors::primary(), 0.08));
        p.setFont(AppIcons::font(22));
        p.setPen(AppColors::getTextTertiaryColor());
        p.drawText(r, Qt::AlignCenter, QString(QChar(kFastFood)));
    };
    picture->setPlaceholderPainter(placeholder);
    picture->setErrorPainter(placeholder);
    auto *badge = textLabel({}, 10, 700, tile, QStringLiteral("tileQuantity"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setGeometry(9, 2, 20, 20);
    badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 10px;").arg(AppColors::primary().name()));
    auto *name = textLabel({}, 11, 500, tile, QStringLiteral("tileName"));
    name->setGeometry(0, 62, 80, 18);
    name->setAlignment(Qt::AlignCenter);
    // A click anywhere on the tile but its remove button opens the bill's
    // details (no second button under the remove button).
    tile->installEventFilter(this);
    if (!(isOrderLine && !line.isReducible())) {
        auto *remove = roundButton(AppIcons::close, AppColors::error(), tile, QStringLiteral("tileRemove"));
        remove->setFixedSize(20, 20);
        remove->setFont(AppIcons::font(12));
        remove->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 10px; border: none;"
                                             " font-family: 'Material Icons'; font-size: 12px; padding: 0; }")
                                  .arg(AppColors::error().name()));
        remove->move(52, 2);
        connect(remove, &QPushButton::clicked, this, [this, uid] { runLineAction(uid, m_ctx.onDecreaseLine); });
    }
    showLineTexts(tile, line);
    return tile;
}

// Brings the list of the current mode in line with the Bill while reusing the widgets on screen.
// The layout is emptied, cards that still match are put back in the order of the bill, missing
// ones are made and the rest retired. Reuse matters because refresh() runs on each change: new
// cards each time would take the button away from under the cashier's pointer between two clicks.
// The other mode's list is left as it is until that mode is shown.
void QuickBillDisplay::rebuildLines()
{
    const bool editing = m_ctx.bill->editingOrderId().has_value();
    const QList<BillLine> shown = m_ctx.bill->activeLines(cancelledOrderItemIds());
    const bool sidebar = m_mode == BillLayoutMode::sidebar;
    QScrollArea *scroll = sidebar ? m_linesScroll : m_stripScroll;
    QWidget *host = sidebar ? m_linesHost : m_stripHost;
    auto *layout = static_cast<QBoxLayout *>(host->layout());
    const Qt::Orientation along = sidebar ? Qt::Vertical : Qt::Horizontal;
    // Taken before the layout is emptied, as the old positions are read from it.
    const LineAnchor anchor = lineAnchor(scroll, along);

    // The cards on screen by line; what the bill still holds in the same
    // shape stays (its button under the pointer too), only its texts change.
    QHash<quint64, QWidget *> kept;
    // Taking an item out of the layout does not delete its widget, which stays a child of the
    // host. Deleting the item frees only the layout's record. The closing stretch has no widget,
    // and the "No items in bill" notice has no uid, so the notice is retired and made anew when
    // needed.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            const QVariant uid = w->property("lineUid");
            if (uid.isValid())
                kept.insert(uid.value<quint64>(), w);
            else
                retire(w);
        }
        delete item;
    }
    if (sidebar) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        if (shown.isEmpty()) {
            auto *empty = new QWidget(host);
            auto *col = new QVBoxLayout(empty);
            col->addWidget(AppIcons::label(kCart, 40, AppColors::getTextTertiaryColor(), empty), 0, Qt::AlignHCenter);
            col->addWidget(textLabel(QStringLiteral("No items in bill"), 13, 400, empty), 0, Qt::AlignHCenter);
            layout->addWidget(empty);
        }
    }
    for (const BillLine &l : shown) {
        // A line that belongs to an order counts as one only while that order is being edited;
        // this decides about the cancel button.
        const bool orderLine = editing && l.isOrderLine();
        // take() also removes the entry, and gives null for a line without a card. What is left in
        // the map after the loop are the cards of lines no longer shown.
        QWidget *w = kept.take(l.uid);
        if (w && w->property("lineShape").toString() != lineShape(l, orderLine)) {
            retire(w);
            w = nullptr;
        }
        if (w)
            showLineTexts(w, l);
        else
            w = sidebar ? lineCard(l, orderLine, host) : lineTile(l, orderLine, host);
        layout->addWidget(w);
    }
    for (QWidget *gone : std::as_const(kept))
        retire(gone);
    // The stretch takes the spare room, so that a few cards stay together at the start of the
    // list.
    layout->addStretch(1);
    keepAnchor(scroll, along, anchor);
}

void QuickBillDisplay::retire(QWidget *w)
{
    // Perhaps the button being clicked: it goes once its click is over.
    w->hide();
    // An invalid value removes the property, so the widget no longer passes for the card of a line
    // in the time before it is deleted.
    w->setProperty("lineUid", QVariant());
    w->deleteLater();
}

QuickBillDisplay::LineAnchor QuickBillDisplay::lineAnchor(QScrollArea *scroll, Qt::Orientation along) const
{
    // The line under the pointer, else the first line in sight, and how far
    // from the start of the visible part it stands.
    LineAnchor anchor;
    // For a list that is not on screen the anchor stays without a scroll value, which tells
    // keepAnchor() to leave the scrolling alone.
    QWidget *host = scroll->widget();
    if (!host || !scroll->isVisible())
        return anchor;
    const bool vertical = along == Qt::Vertical;
    const QScrollBar *bar = vertical ? scroll->verticalScrollBar() : scroll->horizontalScrollBar();
    anchor.scrollValue = bar->value();
    QWidget *viewport = scroll->viewport();
    const QPoint pointer = viewport->mapFromGlobal(QCursor::pos());
    const bool pointerInside = viewport->rect().contains(pointer);
    const int pointerAt = vertical ? pointer.y() : pointer.x();
    QWidget *firstInSight = nullptr;
    QWidget *underPointer = nullptr;
    for (int i = 0; i < host->layout()->count(); ++i) {
        QWidget *w = host->layout()->itemAt(i)->widget();
        if (!w || !w->property("lineUid").isValid())
            continue;
        // In viewport coordinates, where 0 is the start of the visible part. A card 40 high that
        // is half scrolled out has top -20 and bottom 19, so it still counts as in sight and gives
        // an offset of -20.
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        const int start = vertical ? r.top() : r.left();
        const int end = vertical ? r.bottom() : r.right();
        if (!firstInSight && end >= 0)
            firstInSight = w;
        // Compared only along the scrolling direction, so the pointer may be beside a card but
        // must be inside the viewport. In a gap between two cards none matches, and the first one
        // in sight is used.
        if (pointerInside && start <= pointerAt && pointerAt <= end)
            underPointer = w;
    }
    if (QWidget *chosen = underPointer ? underPointer : firstInSight) {
        anchor.uid = chosen->property("lineUid").value<quint64>();
        const QPoint at = chosen->mapTo(viewport, QPoint(0, 0));
        anchor.offset = vertical ? at.y() : at.x();
    }
    return anchor;
}

// Scrolls so that the anchor line stands where it stood before. Say the list was scrolled to 100
// and the line was at 130, so its offset is 30. When a card of 40 and its spacing of 6 vanish
// above it, the line moves to 84 and the new value is 84 - 30 = 54: on screen the line has not
// moved.
void QuickBillDisplay::keepAnchor(QScrollArea *scroll, Qt::Orientation along, const LineAnchor &anchor)
{
    QWidget *host = scroll->widget();
    if (!host || !anchor.scrollValue)
        return;
    const bool vertical = along == Qt::Vertical;
    // Lay the list out now, so that the scroll range and the lines' places
    // are those of the new lines before anything is drawn or clicked.
    host->layout()->activate();
    // The scroll area would resize its content only later, from the event loop, and until then the
    // scroll bar would keep the old range and clip the value set below. The content fills the
    // viewport across the scrolling direction and is at least as long as the viewport along it.
    const QSize wanted = host->sizeHint().expandedTo(host->minimumSizeHint());
    const QSize view = scroll->viewport()->size();
    host->resize(vertical ? view.width() : qMax(view.width(), wanted.width()),
                 vertical ? qMax(view.height(), wanted.height()) : view.height());
    QScrollBar *bar = vertical ? scroll->verticalScrollBar() : scroll->horizontalScrollBar();
    // Used as it is when there was no anchor line or when that line has left the bill: the list
    // then keeps its old scroll position.
    int value = *anchor.scrollValue;
    for (int i = 0; anchor.uid && i < host->layout()->count(); ++i) {
        QWidget *w = host->layout()->itemAt(i)->widget();
        if (w && w->property("lineUid").isValid() && w->property("lineUid").value<quint64>() == *anchor.uid) {
            value = (vertical ? w->y() : w->x()) - anchor.offset;
            break;
        }
    }
    // A list that became shorter may not reach the wanted value, so it is held within the new
    // range.
    bar->setValue(qBound(bar->minimum(), value, bar->maximum()));
}

// Redraws everything but the table list from the Bill and the members. It writes nothing to the
// Bill, so it can be connected to Bill::changed without a loop. Code that changes a member shown
// here must call it afterwards, as only the Bill and the order provider trigger it by themselves.
void QuickBillDisplay::refresh()
{
    const bool sidebar = m_mode == BillLayoutMode::sidebar;
    const bool overlayBar = !sidebar && m_minimized;
    const Bill &bill = *m_ctx.bill;
    const QuickBillTotals t = currentTotals();
    const double discount = t.discount;
    const bool editing = bill.editingOrderId().has_value();
    // Filled only with a discount in force, for example 50 on products worth 500, where it names
    // both amounts beside the total. The bar and the totals share the same text.
    const QString discountNote = discount > 0
        ? QStringLiteral(" (%1-%2 dis.)").arg(Money::rupees(t.productTotal), Money::rupees(discount))
        : QString();
    // Tax already contained in the prices gets no line of its own, nor does a tax of 0.
    const bool showTax = !t.taxInclusive && t.tax > 0;

    // The panel's own surface: a column with a rule at its left, or a
    // floating card over the catalogue.
    setThemedStyleSheet(this, [sidebar] {
        const QString surface = AppColors::getSurfaceColor().name();
        const QString border = AppColors::getGlassBorderColor().name(QColor::HexArgb);
        return sidebar ? QStringLiteral("QWidget#quickBillDisplay { background: %1; border-left: 1px solid %2; }").arg(surface, border)
                       : QStringLiteral("QWidget#quickBillDisplay { background: %1; border: 1px solid %2; border-radius: 16px; }")
                             .arg(surface, border);
    });
    m_bar->setVisible(overlayBar);
    m_body->setVisible(!overlayBar);
    m_closeCard->setVisible(!sidebar);
    m_header->setVisible(sidebar);
    m_linesScroll->setVisible(sidebar);
    // The side column's total row and the card's summary name the figure differently.
    m_totalTitle->setText(sidebar ? QStringLiteral("Total") : QStringLiteral("Total Amount"));
    m_stripScroll->setVisible(!sidebar && !bill.isEmpty());

    m_barCount->setText(CountText::of(qint64(bill.lines().size()), QStringLiteral("item"), QStringLiteral("items")));
    m_barTotal->setText(QStringLiteral("Total: ") + QuickBillCalculationService::getFinalAmountRoundedString(t)
                        + discountNote);
    m_barTax->setVisible(showTax);
    m_barTax->setText(QStringLiteral("+ %1 tax").arg(Money::rupees(t.tax)));

    m_headerCount->setText(CountText::of(qint64(bill.activeLines(cancelledOrderItemIds()).size()), QStringLiteral("item"), QStringLiteral("items")));
    rebuildLines();

    // Switch: a table other than the owner table fixes dine-in.
    const bool switchDisabled = isNonOwnerTable();
    // Greyed out so that the cashier sees the rule that setDelivery() also enforces. The switch is
    // set from the member each time, which corrects it after changes made in code.
    m_deliverySwitch->setEnabled(!switchDisabled);
    m_deliverySwitch->setChecked(m_isDelivery);
    auto labelStyle = [&](QLabel *l, bool active) {
        QFont f = l->font();
        f.setBold(active);
        l->setFont(f);
        double opacity = active ? 1.0 : 0.6;
        if (switchDisabled)
            opacity = 0.3;
        setThemedStyleSheet(l, [=] { return QStringLiteral("color: %1;").arg(
            AppColors::withOpacity(AppColors::getTextPrimaryColor(), opacity).name(QColor::HexArgb)); });
    };
    labelStyle(m_dineInLabel, !m_isDelivery);
    labelStyle(m_deliveryLabel, m_isDelivery);
    m_deliveryRow->setVisible(m_isDelivery);
    m_tableRow->setVisible(!m_isDelivery);

    m_customerFields->setVisible(!m_customerValidated);
    m_customerLine->setVisible(m_customerValidated);
    m_customerText->setText(QuickBillRules::customerLine(m_customerPhone, m_customerName));
    m_existingChip->setVisible(m_isExistingCustomer);
    m_validationLabel->setVisible(m_validationError.has_value());
    m_validationLabel->setText(m_validationError ? QString(QChar(0x26A0)) + QStringLiteral(" ") + *m_validationError
                                                 : QString());
    m_qrButton->setVisible(!bill.isEmpty());

    m_totalValue->setText(QuickBillCalculationService::getFinalAmountRoundedString(t));
    m_totalDiscount->setVisible(discount > 0);
    m_totalDiscount->setText(discountNote);
    m_taxLine->setVisible(showTax);
    m_taxLine->setText(QStringLiteral("incl. %1 tax").arg(Money::rupees(t.tax)));
    m_deliveryLine->setVisible(!sidebar && m_isDelivery && m_deliveryCharge > 0);
    m_deliveryLine->setText(QStringLiteral("+ %1 delivery").arg(Money::rupees(m_deliveryCharge)));

    // Cash out.
    const double received = bill.cashReceived();
    // The cash part appears once an amount received has been entered; the labels below are set
    // even while it is hidden, so that it is right when shown.
    m_cashOut->setVisible(received > 0);
    const double entered = bill.discount();
    const double finalAmount = t.finalAmount;
    m_cashDiscount->setText(Money::minusRupees(discount));
    m_cashDiscount->setVisible(entered > 0);
    m_cashOut->findChild<QLabel *>(QStringLiteral("cashDiscountCaption"))->setVisible(entered > 0);
    // Compares the amount typed with the value of the products: 120 entered on products worth 100
    // shows the warning. The lines around it use the discount from the totals, not the typed one.
    m_cashCapWarning->setVisible(entered > t.productTotal && entered > 0);
    m_cashFinalDetail->setVisible(discount > 0);
    m_cashFinalDetail->setText(QStringLiteral("%1 - %2").arg(Money::rupees(t.productTotal), Money::rupees(discount)));
    const QString green = QStringLiteral("color: %1;").arg(AppColors::success().name());
    // With something to pay, a final amount of 420 and 500 received show "Change" 80, while 400
    // received show "Due" 20; an exact payment is "Change" 0. With nothing to pay, all the cash
    // received is shown as change, in green.
    if (finalAmount > 0) {
        m_cashFinal->setText(Money::rupees(finalAmount));
        m_cashFinal->setStyleSheet({});
        const double diff = std::abs(received - finalAmount);
        const bool change = received >= finalAmount;
        m_changeCaption->setText(change ? QStringLiteral("Change") : QStringLiteral("Due"));
        m_changeValue->setText(Money::rupees(diff));
        m_changeValue->setStyleSheet(QStringLiteral("color: %1;").arg(change ? AppColors::primary().name()
                                                                             : AppColors::error().name()));
    } else {
        m_cashFinal->setText(Money::rupees(0));
        m_cashFinal->setStyleSheet(green);
        m_changeCaption->setText(QStringLiteral("Change"));
        m_changeValue->setText(Money::rupees(received));
        m_changeValue->setStyleSheet(green);
    }

    // Buttons.
    const QString label = mainButtonLabel();
    const bool busy = m_saving || m_validating;
    m_mainButton->setText(label);
    m_mainButton->setIcon(QIcon(AppIcons::pixmap(busy ? char16_t(0xe863) : kSave, 16, Qt::white)));
    QFont df = m_detailsButton->font();
    // A long label on the main button takes room from the details button. At 14 characters the
    // details font drops to 11 and its icon to 13; at 20 the icon is 12 and the text goes, which
    // is why the tooltip carries the name.
    df.setPixelSize(label.size() > 12 ? 11 : 13);
    m_detailsButton->setFont(df);
    const int iconSize = label.size() > 16 ? 12 : (label.size() > 12 ? 13 : 16);
    followTheme(m_detailsButton, QStringLiteral("icon"), [=] { m_detailsButton->setIcon(QIcon(AppIcons::pixmap(AppIcons::info, iconSize, AppColors::getTextPrimaryColor()))); });
    m_detailsButton->setText(label.size() > 16 ? QString() : QStringLiteral("Order Details"));
    m_detailsButton->setToolTip(QStringLiteral("Order Details"));
    m_cancelOrderButton->setVisible(editing);
    // After the labels, the font and the cancel button's visibility are set, since all of them
    // enter into the width needed.
    arrangeButtons();
    emit heightHintChanged();
}

// The folded height must equal the fixed height given to the bar in build(). Open, it is the
// body's preferred height, which changes with the parts shown; heightHintChanged tells when to ask
// again.
int QuickBillDisplay::overlayCardHeight() const
{
    if (m_minimized)
        return 60;
    return m_body->sizeHint().height();
}

// Runs the whole save: refusals that need no request, the customer, then the order. m_busy covers
// the full span, while m_validating and m_saving mark its two stages for the button's label. After
// it is set, each way out on which the panel still exists has to clear it, or the button stays
// dead.
QCoro::Task<void> QuickBillDisplay::handleGenerateBill()
{
    // One tap, one order: from here until the preview is open or the failure
    // is shown, further taps and Enter do nothing.
    if (m_busy)
        co_return;
    if (m_ctx.bill->isEmpty()) {
        snack(QStringLiteral("Please add items to the bill first"), QColor(0xFF, 0x98, 0x00), 2000);
        co_return;
    }
    if (const auto tooLarge = QuickBillRules::billBoundsError(m_ctx.bill->lines().size(), currentTotals())) {
        // Refused here as the back end would refuse it, before a customer is
        // created for it; the bill stays as it is.
        snack(*tooLarge, AppColors::error());
        co_return;
    }
    m_busy = true;
    // The copy lives in the coroutine's frame, so it can be read after a wait even when the panel,
    // and m_alive with it, has been destroyed.
    auto alive = m_alive;
    HapticsService::fire(&HapticsService::buttonTap);
    // A customer accepted earlier is not checked again. When the order failed and the cashier
    // presses once more, only the order is sent.
    if (!m_customerValidated) {
        const bool ok = co_await validateCustomer();
        if (!*alive)
            co_return;
        if (!ok || !m_customerValidated) {
            m_busy = false;
            refresh();
            co_return;
        }
    }
    co_await saveOrder();
    if (!*alive)
        co_return;
    m_busy = false;
    refresh();
}

// Accepts the customer typed in, or shows why not, and returns whether the save may go on. The
// member values are written only on success, so after a failure the fields stay open with what was
// typed.
QCoro::Task<bool> QuickBillDisplay::validateCustomer()
{
    const QString phone = m_phone->text().trimmed();
    const QString name = m_name->text().trimmed();
    if (const auto error = QuickBillRules::customerEntryError(phone, name)) {
        showValidationError(*error);
        co_return false;
    }
    if (phone.isEmpty()) {
        // Without a phone number there is nothing to register, so the entry is accepted at once,
        // with or without a name, and no request is made.
        m_customerValidated = true;
        m_customerName = name;
        m_customerPhone.clear();
        m_isExistingCustomer = false;
        refresh();
        co_return true;
    }
    m_validating = true;
    refresh();
    auto alive = m_alive;
    std::exception_ptr failure;
    Json answer;
    try {
        CustomerService service;
        const QString sentName = name.isEmpty() ? QStringLiteral("Customer Name") : name;
        answer = co_await service.createCustomer(sentName, phone);
    } catch (...) {
        // Kept and dealt with below, after the alive flag has been read, since showing the message
        // needs the panel.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return false;
    m_validating = false;
    if (failure) {
        snack(QStringLiteral("Error validating customer: ") + failure_text::textOf(failure), AppColors::error());
        refresh();
        co_return false;
    }
    m_customerValidated = true;
    // The name as typed, which may be empty: the substitute sent to the service is not shown on
    // the panel or passed on to the preview.
    m_customerName = name;
    m_customerPhone = phone;
    // Only a JSON true counts. A reply that is not an object, lacks the key or holds another type
    // leaves the "Existing user" mark off and is no error.
    const Json *exists = answer.is_object() && answer.contains("customer_exists") ? &answer["customer_exists"] : nullptr;
    m_isExistingCustomer = exists && exists->is_boolean() && exists->get<bool>();
    refresh();
    co_return true;
}

// Sends the bill as a new order, or its new lines to the order being edited, and then clears the
// bill or opens the preview. A failure or refusal keeps the bill so that the cashier can press
// again. handleGenerateBill() must have had the customer accepted first; otherwise nothing
// happens.
QCoro::Task<void> QuickBillDisplay::saveOrder()
{
    if (!m_customerValidated)
        co_return;
    auto alive = m_alive;
    Bill &bill = *m_ctx.bill;
    const auto editing = bill.editingOrderId();
    m_saving = true;
    refresh();

    QuickBillRules::SaveInput in;
    in.continuingOrder = editing.has_value();
    // Lines already in the order must not be sent a second time, so an edited order sends only
    // what was added. If that is nothing, the method ends before any request.
    in.lines = editing ? bill.newLines() : bill.lines();
    if (editing && in.lines.isEmpty()) {
        snack(QStringLiteral("No new items to add"), QColor(0xFF, 0x98, 0x00), 2000);
        m_saving = false;
        refresh();
        co_return;
    }
    const QuickBillTotals totals = currentTotals();
    // The discount from the totals, the same as shown on the panel, not the amount typed in the
    // field.
    in.discount = totals.discount;
    in.isDelivery = m_isDelivery;
    in.deliveryCharge = m_deliveryCharge;
    in.table = m_selectedTable;
    in.customerPhone = m_customerPhone;

    std::exception_ptr failure;
    QString failureText;
    Json answer;
    bool refused = false;
    try {
        // The text for the owner table is read from storage, so the storage must be ready first.
        co_await StorageManager::instance().initialize();
        in.ownerTableNarrative = StorageManager::instance().getOwnerTableNarrative();
        // Thrown rather than returned, so that it passes through the same failure branch as the
        // request: message, button free again, bill kept.
        if (editing && (m_isDelivery || !m_selectedTable))
            throw AppException(QStringLiteral("Table must be selected to add items to existing order"));
        OrderService::QuickBill request = QuickBillRules::request(in);
        const Json body = OrderService::quickBillBody(request);
        // The body is built before the key is put into the request, so the comparison sees only
        // the sale itself. If the reply is lost and the cashier presses again, the body is equal
        // and the old key goes out again; after adding a line the body differs and a new key is
        // made.
        if (m_saveKey.isEmpty() || body != m_saveKeyBody) {
            m_saveKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_saveKeyBody = body;
        }
        request.requestKey = m_saveKey;
        OrderService service;
        answer = co_await service.generateQuickBill(std::move(request));
        // Only a JSON true counts as success; a reply without the field, or with it as text, is
        // treated as refused.
        const bool success = answer.is_object() && answer.contains("success") && answer["success"].is_boolean()
            && answer["success"].get<bool>();
        if (!success) {
            const QString message = QuickBillRules::textOf(answer, "message");
            // Two routes to the same failure branch: for an edited order the message is shown
            // behind "Error saving order: ", for a new bill it is shown on its own.
            if (editing)
                throw AppException(message.isEmpty() ? QStringLiteral("Failed to add items to order") : message);
            refused = true;
            failureText = message.isEmpty() ? QStringLiteral("Failed to process order. Please try again.") : message;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure || refused) {
        // The key is kept on a failure of either kind, so an unchanged bill is sent again under
        // the same key.
        m_saving = false;
        if (failure && isOutcomeUnknown(failure)) {
            // The bill may have been saved: the answer was lost. The bill
            // stays, and pressing again asks with the same key.
            snack(QStringLiteral("Could not confirm the bill was saved (%1). Press again to check: it will not be "
                                 "billed twice.")
                      .arg(failure_text::textOf(failure)),
                  AppColors::error(), 6000);
        } else {
            snack(refused ? failureText : QStringLiteral("Error saving order: ") + failure_text::textOf(failure),
                  AppColors::error());
        }
        refresh();
        co_return;
    }

    m_saveKey.clear();  // saved: the next bill is another sale
    QString orderNumber = QuickBillRules::textOf(answer, "order_number");
    if (editing) {
        // Counts lines, not pieces: two new lines of three pieces each are reported as 2.
        snack(QStringLiteral("Added %1 item(s) to order #%2")
                  .arg(in.lines.size())
                  .arg(orderNumber.isEmpty() ? QStringLiteral("N/A") : orderNumber),
              AppColors::success(), 2000);
        // Off before the signal and the callback, so that a refresh() they cause already shows the
        // button as free.
        m_saving = false;
        emit saved(*editing);
        if (m_ctx.onClearBill)
            m_ctx.onClearBill();
        co_return;
    }
    QString orderId = QuickBillRules::textOf(answer, "order_id");
    // Serves when the reply has no order id. The signal carries a number, and an id that cannot be
    // read as one is sent as 0.
    if (orderId.isEmpty())
        orderId = SimpleBillService::generateOrderId();
    // A walk-in sale goes on to the preview, which is made from the bill's lines, so the bill
    // stays until the preview closes. An order for a table or a delivery has no preview here, and
    // its bill is cleared at once.
    if (QuickBillRules::isWalkIn(m_selectedTable)) {
        openPreview(answer, m_customerName);
        m_saving = false;
        emit saved(json_read::parseIntegerText(orderId).value_or(0));
        refresh();
    } else {
        m_saving = false;
        emit saved(json_read::parseIntegerText(orderId).value_or(0));
        if (m_ctx.onClearBill)
            m_ctx.onClearBill();
    }
}

// Combines the reply with the bill as it stands now, so it must run before the bill is cleared.
// The phone of the signed-in user, or an empty text without one, is handed to
// previewCustomerName() together with the customer's phone from the reply.
void QuickBillDisplay::openPreview(const Json &answer, const QString &customerName)
{
    const bool taxIncluded = StorageManager::instance().getTaxIncluded();
    const QString userPhone = m_ctx.auth && m_ctx.auth->user() ? m_ctx.auth->user()->phoneNumber : QString();
    const auto name = QuickBillRules::previewCustomerName(QuickBillRules::textOf(answer, "customer_phone"), userPhone,
                                                          customerName);
    const QuickBillTotals totals = currentTotals();
    const auto preview = QuickBillRules::previewOrder(answer, totals, totals.discount, m_ctx.bill->lines(), taxIncluded,
                                                      name, Clock::current().now());
    // The callback runs when the preview is closed, perhaps after the panel has been destroyed;
    // the QPointer is null in that case and nothing is called.
    QPointer<QuickBillDisplay> self(this);
    BillPreviewDialog::open(this, preview.order, preview.items, [self] {
        if (self && self->m_ctx.onClearBill)
            self->m_ctx.onClearBill();
    });
}

// Builds its order from the current bill and totals, saved or not, and changes neither. The button
// is hidden for an empty bill, and the test here covers any other call.
void QuickBillDisplay::showPaymentQr()
{
    if (m_ctx.bill->isEmpty()) {
        snack(QStringLiteral("Please add items to the bill first"), QColor(0xFF, 0x98, 0x00), 2000);
        return;
    }
    HapticsService::fire(&HapticsService::buttonTap);
    const QuickBillTotals totals = currentTotals();
    const auto order = QuickBillRules::paymentOrder(totals, totals.discount, m_ctx.bill->lines(), Clock::current().now());
    PaymentQrDialog::open(this, order.order, order.items);
}

// Asks first, then sets the order's status through the provider. It does not clear the bill
// itself: startStatusWatch() does that when it finds the order marked cancelled in the provider's
// list.
void QuickBillDisplay::cancelOrder()
{
    const auto orderId = m_ctx.bill->editingOrderId();
    if (!orderId || !m_ctx.orders)
        return;
    // The id stands in for the order number in the question when the order is not in the
    // provider's list.
    QString number = QString::number(*orderId);
    for (const Order &o : m_ctx.orders->orders()) {
        if (o.id == *orderId)
            number = QString::number(o.orderNumber);
    }
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Cancel Order");
    spec.text = QStringLiteral("Are you sure you want to cancel Order #%1?\n\nThis will cancel all items in this order. "
                               "This action cannot be undone.")
                    .arg(number);
    spec.buttons.push_back({QStringLiteral("No"), QVariant(false), QColor(Qt::gray), false});
    spec.buttons.push_back({QStringLiteral("Yes, Cancel Order"), QVariant(true), AppColors::error(), false});
    QPointer<QuickBillDisplay> self(this);
    OrderProvider *orders = m_ctx.orders;
    // An answer that holds no true value, such as an empty one, counts as No.
    AppDialog::show(this, spec, [self, orders, orderId, number](const QVariant &result) {
        if (!result.toBool()) {
            HapticsService::fire(&HapticsService::navigationTap);
            return;
        }
        HapticsService::fire(&HapticsService::errorAction);
        // What the coroutine needs is passed as parameters, which are copied into its frame.
        // Captures would belong to the lambda object, and that temporary is gone by the time the
        // coroutine resumes after its first wait.
        [](QPointer<QuickBillDisplay> self, OrderProvider *orders, int64_t id, QString number) -> QCoro::Task<void> {
            std::exception_ptr failure;
            try {
                co_await orders->updateOrderStatus(id, QStringLiteral("cancelled"));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            if (failure)
                self->snack(QStringLiteral("Failed to cancel order: ") + failure_text::textOf(failure), AppColors::error(), 2000);
            else
                self->snack(QStringLiteral("Order #%1 cancelled successfully").arg(number), AppColors::success(), 2000);
        }(self, orders, *orderId, number);
    });
}

// Cancels one saved line, after a question, in the order and then in the bill. A line without an
// order item id exists only in the bill, so there is nothing to cancel in the order and the method
// returns.
void QuickBillDisplay::cancelOrderItem(const BillLine &line)
{
    const auto orderId = m_ctx.bill->editingOrderId();
    if (!orderId || !line.orderItemId || !m_ctx.orders)
        return;
    const QString name = line.name.isEmpty() ? QStringLiteral("Unknown") : line.name;
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Cancel Item");
    spec.text = QStringLiteral("Are you sure you want to cancel \"%1\"?\n\nThis action cannot be undone.").arg(name);
    spec.buttons.push_back({QStringLiteral("No"), QVariant(false), QColor(Qt::gray), false});
    spec.buttons.push_back({QStringLiteral("Yes, Cancel"), QVariant(true), AppColors::error(), false});
    // The question can stay open for long and the request takes time, so the panel, the provider
    // and the bill are each held by a pointer that turns null when its object is destroyed.
    QPointer<QuickBillDisplay> self(this);
    QPointer<OrderProvider> orders(m_ctx.orders);
    QPointer<Bill> bill(m_ctx.bill);
    // The id and the name are copied out because `line` is a reference that need not outlive this
    // call.
    const int64_t itemId = *line.orderItemId;
    AppDialog::show(this, spec, [self, orders, bill, orderId, itemId, name](const QVariant &result) {
        if (!result.toBool()) {
            HapticsService::fire(&HapticsService::navigationTap);
            return;
        }
        HapticsService::fire(&HapticsService::errorAction);
        [](QPointer<QuickBillDisplay> self, QPointer<OrderProvider> orders, QPointer<Bill> bill, int64_t orderId,
           int64_t itemId, QString name) -> QCoro::Task<void> {
            if (!orders)
                co_return;
            // Reports failure by its result; the reason is then read from the provider's error()
            // for the message. The bill is updated before the panel is tested, so it stays correct
            // even when the panel has gone in the meantime.
            const bool ok = co_await orders->updateOrderItemStatus(itemId, orderId, QStringLiteral("cancelled"), false);
            // The cancelled line leaves the bill itself, not only this panel's view of it.
            if (ok && bill)
                bill->markOrderItemCancelled(itemId);
            if (!self)
                co_return;
            if (ok)
                self->snack(name + QStringLiteral(" cancelled successfully"), AppColors::standardGreen(), 2000);
            else
                self->snack(QStringLiteral("Failed to cancel item: ") + (orders ? orders->error().value_or(QString()) : QString()),
                            AppColors::standardRed(), 2000);
        }(self, orders, bill, *orderId, itemId, name);
    });
}

// Selects the table the screen was opened for, once the tables are known. A table that is not in
// the loaded list is logged and not looked for again.
void QuickBillDisplay::startPreselection()
{
    const auto tableId = m_ctx.tableId;
    if (!tableId || !m_ctx.tables || m_ctx.bill->isEmpty())
        return;
    // An empty list is treated like one still loading. The timer fires once and calls this method
    // again, where all conditions are tested anew, so clearing the bill ends the retries.
    if (m_ctx.tables->isLoading() || m_ctx.tables->tables().empty()) {
        m_preselectTimer->start();  // try again while the tables load
        return;
    }
    for (const Table &t : m_ctx.tables->tables()) {
        if (t.id == *tableId) {
            if (!t.isOwnerTable()) {
                m_isDelivery = false;
            }
            // Goes the same way as a choice by hand, so the listener is told and the list and the
            // delivery switch follow.
            selectTable(t);
            return;
        }
    }
    log::debug(QStringLiteral("⚠️ Error selecting table by ID: no table %1").arg(*tableId));
}

// Clears the bill when the order being edited turns out to be cancelled, here or elsewhere. It
// reads the provider's list and sends no request itself, so it notices a change only after the
// provider has it. An order missing from the list is not taken as cancelled, and the watch goes
// on.
void QuickBillDisplay::startStatusWatch()
{
    const auto orderId = m_ctx.bill->editingOrderId();
    // Once the bill no longer edits an order, the next tick ends the watch.
    if (!orderId || !m_ctx.orders) {
        m_statusTimer->stop();
        return;
    }
    for (const Order &o : m_ctx.orders->orders()) {
        if (o.id == *orderId && o.status.toLower() == QStringLiteral("cancelled")) {
            // Stopped before the bill is cleared, so that no further tick clears the bill that
            // follows.
            m_statusTimer->stop();
            if (m_ctx.onClearBill)
                m_ctx.onClearBill();
            return;
        }
    }
    // On a tick the timer is already running and is left alone, as start() would begin its
    // interval again.
    if (!m_statusTimer->isActive())
        m_statusTimer->start();
}

}  // namespace quorvel
