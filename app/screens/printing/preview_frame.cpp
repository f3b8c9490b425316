/*
 * Builds the panel around a preview's body and puts it on screen in a modal overlay. The
 * constructor assembles header, scroll area and footer once; both close controls merely emit
 * `closeRequested`, and `open` is what turns that signal into closing the overlay. For sizing,
 * `sizeHint` hands the parent's size and the body's own hint to the caller's size rule. The two
 * static helpers prepare order lines for display and need no frame.
 */
#include "app/screens/printing/preview_frame.h"

#include "app/screens/printing/printer_action_button.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/modal_overlay.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

// Empty names count as missing, so an item with productName "" and no product is shown as "Product
// 7" for productId 7. The variant suffix is added whichever way the name was found: "Tea" with a
// first variant labelled "Large" gives "Tea - Large".
QString PreviewFrame::lineName(const OrderItem &item)
{
    QString name;
    if (item.productName && !item.productName->isEmpty())
        name = *item.productName;
    else if (item.product && !item.product->productName.isEmpty())
        name = item.product->productName;
    else
        name = QStringLiteral("Product ") + QString::number(item.productId);
    if (item.product && !item.product->variants.empty()) {
        const Json &variant = item.product->variants.front();
        QString suffix;
        // "label" is tried before "variant_name", and the first key holding a string ends the
        // search, even if that string is empty. The object and key checks must come before
        // `variant[key]`, because indexing a const Json needs an object that has the key.
        for (const char *key : {"label", "variant_name"}) {
            if (variant.is_object() && variant.contains(key) && variant[key].is_string()) {
                suffix = QString::fromStdString(variant[key].get<std::string>());
                break;
            }
        }
        if (!suffix.isEmpty())
            name += QStringLiteral(" - ") + suffix;
    }
    return name;
}

QList<OrderItem> PreviewFrame::activeLines(const QList<OrderItem> &items)
{
    QList<OrderItem> out;
    for (const OrderItem &item : items)
        if (!item.isCancelled())
            out.append(item);
    return out;
}

// `body` and `printButton` must not be null: both are dereferenced, here or in `sizeHint`. They
// end up as descendants of the panel, so the caller must not delete them separately.
PreviewFrame::PreviewFrame(char16_t glyph, const QString &title, QWidget *body, PrinterActionButton *printButton,
                           SizeRule sizeFor, Style style, QWidget *parent)
    : QWidget(parent)
    , m_body(body)
    , m_printButton(printButton)
    , m_sizeFor(std::move(sizeFor))
{
    setObjectName(QStringLiteral("PreviewFrame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget;
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(AppIcons::label(glyph, 24, AppColors::primary(), panel));
    auto *titleLabel = new QLabel(title, panel);
    titleLabel->setObjectName(QStringLiteral("previewTitle"));
    AppTextStyles::heading4().withThemeColor(ThemeTextRole::Primary).applyTo(titleLabel);
    titleLabel->setWordWrap(true);
    header->addWidget(titleLabel, 1);
    auto *closeIcon = new QPushButton(QString(QChar(AppIcons::close)), panel);
    closeIcon->setObjectName(QStringLiteral("closeIcon"));
    closeIcon->setFont(AppIcons::font(20));
    closeIcon->setProperty("kind", QStringLiteral("text"));
    closeIcon->setToolTip(QStringLiteral("Close"));
    connect(closeIcon, &QPushButton::clicked, this, &PreviewFrame::closeRequested);
    header->addWidget(closeIcon);
    col->addLayout(header);
    if (style.ruledHeader) {
        auto *rule = new QFrame(panel);
        rule->setObjectName(QStringLiteral("previewHeaderRule"));
        rule->setFixedHeight(1);
        setThemedStyleSheet(rule, [=] { return QStringLiteral("background: %1;").arg(cssColor(AppColors::getGlassBorderColor())); });
        col->addWidget(rule);
    }

    auto *scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("previewBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(style.bodyMinHeight);
    // The scroll area takes ownership of the body; `m_body` is just a plain pointer to it, kept
    // for `sizeHint`.
    scroll->setWidget(body);
    col->addWidget(scroll, 1);

    auto *footer = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("Close"), panel);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setProperty("kind", QStringLiteral("outlined"));
    followTheme(close, QStringLiteral("icon"), [=] { close->setIcon(QIcon(AppIcons::pixmap(AppIcons::close, 18, AppColors::getTextPrimaryColor()))); });
    close->setMinimumHeight(44);
    connect(close, &QPushButton::clicked, this, &PreviewFrame::closeRequested);
    footer->addWidget(close);
    printButton->setParent(panel);
    footer->addWidget(printButton, 1);
    col->addLayout(footer);

    auto *glass = new GlassContainer(panel, this);
    // The 16 px above and below are the 32 that `sizeHint` adds to the height, so change both
    // together.
    glass->setPadding(QMargins(16, 16, 16, 16));
    outer->addWidget(glass);
}

// Reads the parent's size on every call, so the answer follows the window, with 1000 x 800 as the
// fallback while there is no parent. The additions make 144 px: a body hint of 400 x 300 reaches
// the size rule as 400 x 444. The width is passed on without the side padding.
QSize PreviewFrame::sizeHint() const
{
    const QWidget *host = parentWidget();
    const QSize window = host ? host->size() : QSize(1000, 800);
    QSize body = m_body->sizeHint();
    // Room for the header, the footer and the frame's own padding.
    body.rheight() += 44 + 44 + 32 + 24;
    return m_sizeFor(window, body);
}

ModalOverlay *PreviewFrame::open(QWidget *anchor, PreviewFrame *frame, std::function<void()> onClosed)
{
    ModalOverlay::Options options;
    options.maxContentWidth = 100000;  // the frame's own size rule decides
    options.scrim = QColor(0, 0, 0, 110);
    ModalOverlay *overlay = ModalOverlay::open(anchor, frame, options, [onClosed = std::move(onClosed)](const QVariant &) {
        if (onClosed)
            onClosed();
    });
    // Without an overlay the frame is destroyed here, so after a null return the caller must not
    // use its `frame` pointer again.
    if (!overlay) {
        delete frame;
        if (onClosed)
            onClosed();
        return nullptr;
    }
    QPointer<ModalOverlay> guard(overlay);
    // The overlay is the connection's context object, so Qt drops the connection when the overlay
    // is destroyed.
    connect(frame, &PreviewFrame::closeRequested, overlay, [guard] {
        if (guard)
            guard->close();
    });
    return overlay;
}

}  // namespace quorvel
