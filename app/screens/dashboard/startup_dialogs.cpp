/*
 * Shows the start-up dialogs over one context widget and hands the user's answers back to the
 * caller. The awaited dialogs made here follow one path: build a spec, show it, pass the overlay
 * through track(), then wait in resultOf() for its closing value. update() returns at once instead
 * and fills in the version line later. m_open is the shared state that lets the destructor close
 * leftover overlays, so a new overlay opened here has to go through track(). When the context
 * widget is gone, the methods that show something return early with a neutral result.
 */
#include "app/screens/dashboard/startup_dialogs.h"

#include "app/screens/notifications/notification_permission_dialog.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

StartupDialogs::StartupDialogs(QWidget *context) : m_context(context) {}

StartupDialogs::~StartupDialogs()
{
    // Nothing of a Dashboard that is gone stays on screen.
    for (const QPointer<ModalOverlay> &overlay : m_open) {
        // An overlay destroyed on its own reads as null here, and one already closed is not closed
        // twice.
        if (overlay && !overlay->isClosed())
            overlay->close();
    }
}

// Clears out pointers whose overlays have been destroyed, so the list does not grow with repeated
// dialogs, then returns its argument so that the call can wrap a show() or open() expression.
ModalOverlay *StartupDialogs::track(ModalOverlay *overlay)
{
    m_open.removeAll(nullptr);
    m_open.append(overlay);
    return overlay;
}

namespace {
// Turns the closed signal into an awaitable value. A null overlay gives an invalid QVariant
// straight away, because there would be no signal to wait for.
QCoro::Task<QVariant> resultOf(ModalOverlay *overlay)
{
    if (!overlay)
        co_return QVariant();
    co_return co_await qCoro(overlay, &ModalOverlay::closed);
}
}  // namespace

QCoro::Task<void> StartupDialogs::maintenance(QString title, QString message)
{
    if (!m_context)
        co_return;
    AppDialog::Spec spec;
    spec.title = QStringLiteral("🔧 ") + title;
    spec.text = message;
    spec.buttons = {{QStringLiteral("Check Again"), 1, std::nullopt, true}};
    // With the barrier and Esc both switched off, the dialog waits for its button. Nothing after
    // the await touches this object, so the caller may destroy it meanwhile.
    spec.barrierDismissible = false;
    spec.escapeDismissible = false;
    co_await resultOf(track(AppDialog::show(m_context, spec)));
}

void StartupDialogs::update(QString message, std::function<QCoro::Task<AppVersionInfo>()> currentVersion,
                            std::function<void()> onUpdateNow)
{
    if (!m_context)
        return;
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("updateDialog"));
    card->setProperty("card", true);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(24, 20, 24, 20);
    v->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("⬆ Update Required"), card);
    AppTextStyles::heading3().withThemeColor(ThemeTextRole::Primary).applyTo(title);
    v->addWidget(title);
    auto *text = new QLabel(message, card);
    text->setWordWrap(true);
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).applyTo(text);
    v->addWidget(text);
    auto *version = new QLabel(card);
    version->setObjectName(QStringLiteral("currentVersion"));
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(version);
    version->hide();
    v->addWidget(version);
    auto *button = new QPushButton(QStringLiteral("Update Now"), card);
    button->setObjectName(QStringLiteral("updateNow"));
    button->setMinimumHeight(40);
    // The dialog stays open after each press.
    QObject::connect(button, &QPushButton::clicked, card, [onUpdateNow] {
        // The callback may be empty, and calling an empty std::function would throw.
        if (onUpdateNow)
            onUpdateNow();
    });
    v->addWidget(button, 0, Qt::AlignRight);
    ModalOverlay::Options options;
    options.barrierDismissible = false;
    options.escapeDismissible = false;
    track(ModalOverlay::open(m_context, card, options));
    if (currentVersion) {
        QPointer<QLabel> guard(version);
        // The lambda captures nothing on purpose: its parameters are copied into the coroutine
        // frame, while captures would be lost with the lambda object at the first suspension. The
        // label is a QPointer because the dialog can go before the version arrives.
        auto fill = [](QPointer<QLabel> label, std::function<QCoro::Task<AppVersionInfo>()> source) -> QCoro::Task<void> {
            try {
                const AppVersionInfo info = co_await source();
                if (label) {
                    label->setText(QStringLiteral("Current Version: ") + info.version);
                    label->show();
                }
            } catch (...) {
            }
        };
        // The task is dropped, not awaited; QCoro lets the coroutine run on. If the lookup throws,
        // the version label simply stays hidden.
        auto task = fill(guard, currentVersion);
        Q_UNUSED(task);
    }
}

QCoro::Task<std::optional<bool>> StartupDialogs::permissionQuestion()
{
    if (!m_context)
        co_return std::nullopt;
    co_return co_await showNotificationPermissionDialog(m_context);
}

QString StartupDialogs::settingsInstructionText()
{
    return QStringLiteral("To enable notifications:\n\n"
                          "1. Go to your device Settings\n"
                          "2. Find this app in the list\n"
                          "3. Tap on \"Notifications\"\n"
                          "4. Turn on \"Allow Notifications\"\n\n"
                          "Then return to the app.");
}

QCoro::Task<StartupDialogPresenter::SettingsChoice> StartupDialogs::settingsInstructions()
{
    if (!m_context)
        co_return SettingsChoice::Dismissed;
    AppDialog::Spec spec;
    spec.title = QStringLiteral("🔧 Enable Notifications in Settings");
    spec.text = settingsInstructionText();
    spec.buttons = {{QStringLiteral("Open Notification Settings"), 1, std::nullopt, false},
                    {QStringLiteral("I've enabled it"), 2, std::nullopt, true}};
    spec.barrierDismissible = false;  // back (Esc) still closes it
    const QVariant r = co_await resultOf(track(AppDialog::show(m_context, spec)));
    // Button values are 1 and 2. Closing with Esc matches neither, so it ends as Dismissed below.
    if (r == QVariant(1))
        co_return SettingsChoice::OpenSettings;
    if (r == QVariant(2))
        co_return SettingsChoice::Enabled;
    co_return SettingsChoice::Dismissed;
}

QCoro::Task<void> StartupDialogs::requiredPermissionWarning()
{
    if (!m_context)
        co_return;
    AppDialog::Spec spec;
    spec.title = QStringLiteral("⚠️ Notification Permission Required");
    spec.text = QStringLiteral("Notifications are essential for receiving order updates and important alerts. "
                               "Please enable notifications to use this app effectively.");
    spec.buttons = {{QStringLiteral("Enable Notifications"), 1, std::nullopt, true}};
    spec.barrierDismissible = false;
    spec.escapeDismissible = false;
    co_await resultOf(track(AppDialog::show(m_context, spec)));
}

void StartupDialogs::notificationsEnabledSnack()
{
    if (!m_context)
        return;
    SnackBar bar;
    bar.message = QStringLiteral("✅ Notifications enabled successfully!");
    bar.background = AppColors::success();
    bar.durationMs = 2000;
    if (SnackBarHost *host = SnackBarHost::of(m_context))
        host->show(bar);
}

}  // namespace quorvel
