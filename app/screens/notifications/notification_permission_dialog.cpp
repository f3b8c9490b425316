/*
 * Builds the card that asks about notifications and runs it as a modal question with a three-way
 * answer. The card only calls the two callbacks it was given; the coroutine supplies callbacks
 * that close the overlay with true or false. That value comes back through the overlay's closed
 * signal, on which the coroutine waits, and is turned into the optional result. The card has to be
 * built before the overlay that holds it, so the callbacks reach the overlay through a shared
 * pointer that is filled in afterwards.
 */
#include "app/screens/notifications/notification_permission_dialog.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/modal_overlay.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr char16_t kBellRinging = 0xe7f7;   // notifications_active
constexpr char16_t kCart = 0xe8cc;          // shopping_cart
constexpr char16_t kUpdate = 0xe923;        // update
constexpr char16_t kAdd = 0xe145;           // add

// The label has no parent here; adding it to the card's layout gives it one, and with that an
// owner that deletes it. Word wrap lets longer text grow downwards instead of widening the card.
QLabel *centered(const QString &text, const TextStyle &style)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    style.applyTo(label);
    return label;
}

}  // namespace

// Either callback may be empty, in which case its button does nothing. The card never closes or
// hides itself, so whoever shows it must do that in the callbacks.
NotificationPermissionDialog::NotificationPermissionDialog(std::function<void()> onAllow, std::function<void()> onDecline,
                                                           QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("NotificationPermissionDialog"));
    setProperty("card", true);
    setMaximumWidth(kMaxWidth);
    const QColor primary = AppColors::primary();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);

    auto *badge = AppIcons::label(kBellRinging, 40, primary);
    badge->setFixedSize(72, 72);
    badge->setAlignment(Qt::AlignCenter);
    // HexArgb writes the colour as #AARRGGBB, which keeps a translucent tint translucent; the
    // default name() would drop the alpha.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 16px;").arg(AppColors::lightVariantOf(primary).name(QColor::HexArgb)));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addWidget(centered(QStringLiteral("Stay Updated"), AppTextStyles::heading3()));
    layout->addWidget(centered(QStringLiteral("Enable notifications to never miss important updates"), AppTextStyles::body()));

    auto *features = new QFrame;
    features->setObjectName(QStringLiteral("NotificationPermissionFeatures"));
    auto *featureLayout = new QVBoxLayout(features);
    featureLayout->setContentsMargins(12, 12, 12, 12);
    featureLayout->addWidget(buildFeatureItem(kCart, QStringLiteral("New Orders"), QStringLiteral("Get notified when customers place new orders")));
    featureLayout->addWidget(buildFeatureItem(kUpdate, QStringLiteral("Status Updates"), QStringLiteral("Track order progress in real-time")));
    featureLayout->addWidget(buildFeatureItem(kAdd, QStringLiteral("New Items"), QStringLiteral("Know when items are added to existing orders")));
    layout->addWidget(features);

    auto *allow = new QPushButton(QStringLiteral("Allow Notifications"));
    allow->setObjectName(QStringLiteral("allowNotifications"));
    // The pixmap is drawn for this widget's pixel ratio, so the icon stays sharp on a scaled
    // display.
    allow->setIcon(QIcon(AppIcons::pixmap(kBellRinging, 18, Qt::white, devicePixelRatioF())));
    allow->setProperty("filled", true);
    allow->setMinimumHeight(44);
    // The callback is captured by value because the constructor's parameters are gone by the time
    // of a click. Calling an empty std::function throws, hence the test.
    connect(allow, &QPushButton::clicked, this, [onAllow] {
        if (onAllow)
            onAllow();
    });
    layout->addWidget(allow);
    auto *decline = new QPushButton(QStringLiteral("Not Now"));
    decline->setObjectName(QStringLiteral("notNow"));
    decline->setFlat(true);
    decline->setProperty("kind", QStringLiteral("text"));
    connect(decline, &QPushButton::clicked, this, [onDecline] {
        if (onDecline)
            onDecline();
    });
    layout->addWidget(decline);

    auto *footer = new QHBoxLayout;
    footer->addStretch();
    footer->addWidget(AppIcons::label(AppIcons::info, 14, AppColors::info()));
    auto *note = new QLabel(QStringLiteral("You can change this later in Settings"));
    AppTextStyles::caption().applyTo(note);
    footer->addWidget(note);
    footer->addStretch();
    layout->addLayout(footer);
}

QWidget *NotificationPermissionDialog::buildFeatureItem(char16_t icon, const QString &title, const QString &description)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    const QColor primary = AppColors::primary();
    auto *iconLabel = AppIcons::label(icon, 20, primary);
    iconLabel->setFixedSize(36, 36);
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLabel->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(AppColors::lightVariantOf(primary).name(QColor::HexArgb)));
    layout->addWidget(iconLabel);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title);
    AppTextStyles::button().applyTo(titleLabel);
    auto *descriptionLabel = new QLabel(description);
    descriptionLabel->setWordWrap(true);
    AppTextStyles::caption().applyTo(descriptionLabel);
    texts->addWidget(titleLabel);
    texts->addWidget(descriptionLabel);
    // The stretch factor gives the texts all the width left beside the fixed 36 px icon, so the
    // description wraps there.
    layout->addLayout(texts, 1);
    return row;
}

QCoro::Task<std::optional<bool>> showNotificationPermissionDialog(QWidget *context)
{
    if (!context)
        co_return std::nullopt;
    // Both callbacks share this holder. It is empty while the card is being built and is set once
    // the overlay is open; the QPointer turns null when the overlay is destroyed, so a late click
    // does nothing.
    auto overlayHolder = std::make_shared<QPointer<ModalOverlay>>();
    auto *card = new NotificationPermissionDialog(
        [overlayHolder] {
            if (*overlayHolder)
                (*overlayHolder)->close(true);
        },
        [overlayHolder] {
            if (*overlayHolder)
                (*overlayHolder)->close(false);
        });
    ModalOverlay::Options options;
    options.barrierDismissible = false;
    options.escapeDismissible = true;
    // With kMaxWidth at 380 this allows 428 px, so the card's own maximum width remains the
    // tighter limit.
    options.maxContentWidth = NotificationPermissionDialog::kMaxWidth + 48;
    ModalOverlay *overlay = ModalOverlay::open(context, card, options);
    *overlayHolder = overlay;
    QVariant result;
    result = co_await qCoro(overlay, &ModalOverlay::closed);
    // This test must come before toBool(), which would turn a null result into false and make
    // closing with Esc look like "Not Now".
    if (result.isNull())
        co_return std::nullopt;
    co_return result.toBool();
}

}  // namespace quorvel
