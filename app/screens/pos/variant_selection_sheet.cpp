/*
 * Shows a product's variants as selectable rows, with a quantity stepper and a button that reports
 * the choice. The constructor builds the widgets once; later clicks change m_selected or
 * m_quantity and call refresh(), which brings rows, stepper and button text in line with them.
 * m_options and the product's variants share one index, so their order must stay the same. The
 * sheet doesn't close itself: it calls its callbacks, and open() supplies ones that close the
 * overlay around it.
 */
#include "app/screens/pos/variant_selection_sheet.h"

#include "app/models/bill.h"
#include "app/models/json_read.h"
#include "app/screens/pos/pos_ui.h"
#include "app/theme/app_colors.h"
#include "app/utils/money.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/network_image.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {

namespace {

constexpr char16_t kCartGlyph = 0xe8cc;  // shopping_cart

// A missing key or a value that can't be read as a number counts as 0, which the price rules below
// treat as "no discount price".
double numberOr0(const Json &variant, const char *key)
{
    const Json *v = json_read::find(variant, key);
    const auto n = v ? readNumber(*v) : std::nullopt;
    return n.value_or(0.0);
}

using pos_ui::textLabel;

}  // namespace

// The first of the two keys that holds a string wins, "label" before "variant_name". The position
// counts from 1 and only serves the fallback, such as "Variant 2".
QString VariantSelectionSheet::optionLabel(const Json &variant, int position)
{
    for (const char *key : {"label", "variant_name"}) {
        const Json *v = json_read::find(variant, key);
        if (v && v->is_string())
            return toQString(v->get<std::string>());
    }
    return QStringLiteral("Variant %1").arg(position);
}

std::optional<long> VariantSelectionSheet::discountPercent(const Json &variant)
{
    const double p = numberOr0(variant, "price");
    const double d = numberOr0(variant, "discount_price");
    // The two tests together also ensure p is above 0, so the division is sound. Price 200 with
    // discount price 150 gives 50 / 200 * 100 = 25; a discount price equal to or above the price
    // gives none.
    if (d > 0 && d < p)
        return std::lround((p - d) / p * 100);
    return std::nullopt;
}

VariantSelectionSheet::VariantSelectionSheet(const Product &product, Selected onSelected,
                                             std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_product(product)
    , m_onSelected(std::move(onSelected))
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("variantSelectionSheet"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 12, 20, 20);
    root->setSpacing(12);

    auto *handle = new QFrame(this);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                              .arg(AppColors::getTextTertiaryColor().name()));
    root->addWidget(handle, 0, Qt::AlignHCenter);

    // Header: picture, name, description, close.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *picture = new NetworkImage(this);
    picture->setFixedSize(60, 60);
    QString url;
    if (!product.images.empty()) {
        // Only the first image is considered, and only if its url is a string; otherwise url stays
        // empty.
        if (const Json *u = json_read::find(product.images.front(), "url"); u && u->is_string())
            url = toQString(u->get<std::string>());
    }
    picture->setFit(NetworkImage::Fit::Cover);
    picture->setCornerRadius(10);
    // One painter serves both the placeholder and the error state, so a picture that fails to load
    // looks the same as one not there yet.
    const auto placeholder = [](QPainter &p, const QRect &r) {
        p.fillRect(r, AppColors::withOpacity(AppColors::primary(), 0.08));
        p.setFont(AppIcons::font(28));
        p.setPen(AppColors::getTextTertiaryColor());
        p.drawText(r, Qt::AlignCenter, QString(QChar(0xe57a)));
    };
    picture->setPlaceholderPainter(placeholder);
    picture->setErrorPainter(placeholder);
    picture->setUrl(url);
    header->addWidget(picture);
    auto *titles = new QVBoxLayout;
    titles->addWidget(textLabel(product.productName, 18, 700, this, QStringLiteral("productName")));
    auto *desc = textLabel(product.description.isEmpty() ? QStringLiteral("Select your preferred variant")
                                                         : product.description,
                           13, 400, this, QStringLiteral("productDescription"));
    desc->setWordWrap(true);
    // Caps the wrapped description at two lines of its own font plus 2 px, so a long text can't
    // push the variants down.
    desc->setMaximumHeight(QFontMetrics(desc->font()).lineSpacing() * 2 + 2);
    titles->addWidget(desc);
    header->addLayout(titles, 1);
    auto *close = new QPushButton(QString(QChar(AppIcons::close)), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFont(AppIcons::font(22));
    close->setProperty("kind", QStringLiteral("text"));
    close->setStyleSheet(QStringLiteral("QPushButton { font-family: 'Material Icons'; font-size: 22px; }"));
    close->setCursor(Qt::PointingHandCursor);
    // Only reports the wish to close; without a callback the click does nothing.
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    header->addWidget(close, 0, Qt::AlignTop);
    root->addLayout(header);

    root->addWidget(textLabel(QStringLiteral("Select Variant"), 15, 600, this));
    auto *list = new QVBoxLayout;
    list->setSpacing(8);
    // Options are appended in variant order, so index i means the same entry in m_options, in the
    // variants and in select().
    for (int i = 0; i < int(product.variants.size()); ++i) {
        const Json &v = product.variants[size_t(i)];
        auto *option = new QPushButton(this);
        // The object name counts from 0, while the label passed below counts from 1.
        option->setObjectName(QStringLiteral("variantOption%1").arg(i));
        option->setCheckable(true);
        option->setCursor(Qt::PointingHandCursor);
        option->setMinimumHeight(48);
        // The row's content is laid out inside the button as child labels, and the button gets no
        // text of its own.
        auto *row = new QHBoxLayout(option);
        row->setContentsMargins(12, 6, 12, 6);
        // Each mark starts in its unselected form; refresh() finds it by this object name and
        // swaps the glyph.
        auto *mark = AppIcons::label(0xe836, 20, AppColors::primary(), option);
        mark->setObjectName(QStringLiteral("mark"));
        row->addWidget(mark);
        row->addWidget(textLabel(optionLabel(v, i + 1), 15, 500, option, QStringLiteral("label")), 1);
        const double p = numberOr0(v, "price");
        const double d = numberOr0(v, "discount_price");
        // With price 200 and discount price 150 the row shows 200 struck out, then 150 and "25%
        // OFF".
        if (const auto pct = discountPercent(v)) {
            auto *struck = textLabel(Money::rupees(p), 13, 400, option, QStringLiteral("struckPrice"));
            QFont f = struck->font();
            f.setStrikeOut(true);
            struck->setFont(f);
            row->addWidget(struck);
            row->addWidget(textLabel(Money::rupees(d), 16, 700, option, QStringLiteral("price")));
            auto *badge = textLabel(QStringLiteral("%1% OFF").arg(*pct), 11, 700, option, QStringLiteral("badge"));
            badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 4px; padding: 2px 6px;")
                                     .arg(AppColors::success().name()));
            row->addWidget(badge);
        } else {
            // No reduction to advertise, but a positive discount price is still the one shown:
            // price 0 with discount price 50 shows 50, and price 100 with no discount price shows
            // 100.
            row->addWidget(textLabel(Money::rupees(d > 0 ? d : p), 16, 700, option, QStringLiteral("price")));
        }
        // The index is captured by value, since the loop variable is gone by the time of a click.
        connect(option, &QPushButton::clicked, this, [this, i] { select(i); });
        m_options << option;
        list->addWidget(option);
    }
    auto *listHost = new QWidget(this);
    listHost->setLayout(list);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(listHost);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // As tall as the options need, measured, so a short list shows whole without a scroll bar;
    // a long one scrolls from 360 px on.
    const int listHeight = std::min(360, listHost->sizeHint().height() + 2 * scroll->frameWidth());
    // Equal minimum and maximum fix the height, so the layout can neither squeeze nor stretch the
    // list. Options needing 200 px get 200; options needing 520 px get 360 and scroll.
    scroll->setMinimumHeight(listHeight);
    scroll->setMaximumHeight(listHeight);
    root->addWidget(scroll);

    // Stepper and "Add Item".
    auto *bottom = new QHBoxLayout;
    m_minus = new QPushButton(QString(QChar(0xe15b)), this);
    m_minus->setObjectName(QStringLiteral("minusButton"));
    m_minus->setFont(AppIcons::font(20));
    m_minus->setFixedSize(40, 40);
    m_minus->setProperty("kind", QStringLiteral("outlined"));
    m_minus->setStyleSheet(QStringLiteral("QPushButton { font-family: 'Material Icons'; font-size: 20px; padding: 0; }"));
    connect(m_minus, &QPushButton::clicked, this, &VariantSelectionSheet::decrease);
    m_quantityLabel = textLabel(QStringLiteral("1"), 18, 700, this, QStringLiteral("quantityLabel"));
    m_quantityLabel->setAlignment(Qt::AlignCenter);
    m_quantityLabel->setMinimumWidth(36);
    auto *plus = new QPushButton(QString(QChar(0xe145)), this);
    plus->setObjectName(QStringLiteral("plusButton"));
    plus->setFont(AppIcons::font(20));
    plus->setFixedSize(40, 40);
    plus->setProperty("kind", QStringLiteral("outlined"));
    plus->setStyleSheet(QStringLiteral("QPushButton { font-family: 'Material Icons'; font-size: 20px; padding: 0; }"));
    connect(plus, &QPushButton::clicked, this, &VariantSelectionSheet::increase);
    bottom->addWidget(m_minus);
    bottom->addWidget(m_quantityLabel);
    bottom->addWidget(plus);
    bottom->addSpacing(16);
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("addItemButton"));
    m_add->setProperty("variant", QStringLiteral("primary"));
    m_add->setMinimumHeight(44);
    m_add->setCursor(Qt::PointingHandCursor);
    // The icon is drawn for the device pixel ratio at construction, and refresh() doesn't redraw
    // it.
    m_add->setIcon(QIcon(AppIcons::pixmap(kCartGlyph, 20, Qt::white, devicePixelRatioF())));
    connect(m_add, &QPushButton::clicked, this, &VariantSelectionSheet::addItem);
    bottom->addWidget(m_add, 1);
    root->addLayout(bottom);
    // Must come last: refresh() uses the options, the quantity label, the minus button and the add
    // button, and sets the first selection, button state and amount.
    refresh();
}

void VariantSelectionSheet::select(int index)
{
    // An index outside the variants is ignored, which keeps m_selected usable as an index in
    // addButtonAmount() and addItem().
    if (index < 0 || index >= int(m_product.variants.size()))
        return;
    m_selected = index;
    refresh();
}

void VariantSelectionSheet::increase()
{
    ++m_quantity;
    refresh();
}

void VariantSelectionSheet::decrease()
{
    // The quantity can't drop below 1 by this path, even if the call doesn't come from the minus
    // button, which refresh() disables at 1.
    if (m_quantity < 2)
        return;
    --m_quantity;
    refresh();
}

QString VariantSelectionSheet::addButtonAmount() const
{
    // A product without variants has nothing to index, so its amount is 0. Otherwise the charged
    // price is multiplied by the quantity: 150 with quantity 3 shows 450.
    const double price = m_product.variants.empty() ? 0.0 : variantChargedPrice(m_product.variants[size_t(m_selected)]);
    return Money::rupees(price * m_quantity);
}

void VariantSelectionSheet::addItem()
{
    if (!m_onSelected)
        return;
    // A copy of the variant, so it stays valid while the callback closes the overlay that holds
    // this sheet. A product without variants reports an empty object.
    const Json variant = m_product.variants.empty() ? Json::object() : m_product.variants[size_t(m_selected)];
    m_onSelected(variant, m_quantity);
}

// Sets the full visible state from m_selected and m_quantity rather than only the difference, so
// it can be called after any change.
void VariantSelectionSheet::refresh()
{
    const QColor primary = AppColors::primary();
    for (int i = 0; i < m_options.size(); ++i) {
        const bool on = i == m_selected;
        // A checkable button toggles itself when clicked. Setting the state here checks the
        // selected row again after a second click on it, and unchecks the others.
        m_options[i]->setChecked(on);
        m_options[i]->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; border-radius: 10px; border: %1px solid %2; background: %3; }")
                .arg(on ? 2 : 1)
                .arg(on ? primary.name() : AppColors::getGlassBorderColor().name(QColor::HexArgb))
                .arg(on ? AppColors::withOpacity(primary, 0.1).name(QColor::HexArgb) : QStringLiteral("transparent")));
        if (auto *mark = m_options[i]->findChild<QLabel *>(QStringLiteral("mark")))
            AppIcons::setGlyph(mark, on ? char16_t(0xe837) : char16_t(0xe836), 20,
                               on ? primary : AppColors::getTextSecondaryColor());
    }
    m_quantityLabel->setText(QString::number(m_quantity));
    // Same limit as in decrease(): the button works from quantity 2 up.
    m_minus->setEnabled(m_quantity >= 2);
    m_add->setText(QStringLiteral("Add Item  ") + addButtonAmount());
}

ModalOverlay *VariantSelectionSheet::open(QWidget *anchor, const Product &product, Selected onAdd)
{
    // The callbacks need the overlay, but it exists only once the sheet has been built and shown.
    // They therefore share this holder, which is filled afterwards. The QPointer inside turns null
    // when the overlay is deleted, so a late callback finds nothing to close.
    auto overlay = std::make_shared<QPointer<ModalOverlay>>();
    // On a choice the overlay is told to close before onAdd runs, and an empty onAdd is allowed.
    // The close button takes the second callback, which closes without adding.
    auto *sheet = new VariantSelectionSheet(
        product,
        [overlay, onAdd](const Json &variant, int quantity) {
            if (*overlay)
                (*overlay)->close();
            if (onAdd)
                onAdd(variant, quantity);
        },
        [overlay] {
            if (*overlay)
                (*overlay)->close();
        });
    *overlay = BottomSheet::show(anchor, sheet);
    return *overlay;
}

}  // namespace quorvel
