/*
 * Shows the support dialog and carries out what is chosen in it. The contact rows open a phone,
 * mail or web link through the desktop and leave the dialog open, with failures logged and shown
 * as a snack bar. The other rows and Close emit closeRequested with a keyword; show() connects
 * that signal to the overlay, whose result callback then runs the matching action. The keywords
 * are thus shared between the constructor and show() and must agree in both.
 */
#include "app/screens/account/help_support_dialog.h"

#include "app/screens/account/account_ui.h"
#include "app/screens/account/support_links.h"
#include "app/services/desktop_opener.h"
#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/utils/log.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/button_text.h"
#include "app/widgets/modal_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

HelpSupportDialog::HelpSupportDialog(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("helpSupportDialog"));
    setThemedStyleSheet(this, [=] { return QStringLiteral("QFrame#helpSupportDialog { background: %1; border-radius: 16px; }")
                      .arg(cssColor(AppColors::getSurfaceColor())); });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 18, 20, 12);
    auto *title = new QHBoxLayout;
    title->addWidget(AppIcons::label(char16_t(0xf0e2), 26, AppColors::primary(), this));
    title->addWidget(account_ui::textLabel(this, QStringLiteral("Help & Support"), 19, ThemeTextRole::Primary,
                                           true),
                     1);
    outer->addLayout(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 8, 0, 8);
    col->addWidget(account_ui::textLabel(body, QStringLiteral("Contact Support"), 16, ThemeTextRole::Primary, true));
    col->addWidget(account_ui::textLabel(body, QStringLiteral("Get in touch with our support team"), 13,
                                         ThemeTextRole::Secondary));
    // Captures by reference because it is only called while the constructor runs. The slot is
    // passed as a member pointer, so each row can name its own handler.
    auto contact = [&](const QString &objectName, char16_t glyph, const QString &label, const QString &value,
                       void (HelpSupportDialog::*action)()) {
        auto *button = new QPushButton(body);
        button->setObjectName(objectName);
        button->setProperty("kind", QStringLiteral("text"));
        // A push button works out its size from its own text and icon, not from a layout placed
        // inside it, so without this minimum the two lines of text could be cut off.
        button->setMinimumHeight(56);
        auto *row = new QHBoxLayout(button);
        row->addWidget(AppIcons::label(glyph, 22, AppColors::primary(), button));
        auto *texts = new QVBoxLayout;
        texts->addWidget(account_ui::textLabel(button, label, 14, ThemeTextRole::Primary, true));
        texts->addWidget(account_ui::textLabel(button, value, 13, ThemeTextRole::Secondary));
        row->addLayout(texts, 1);
        connect(button, &QPushButton::clicked, this, action);
        col->addWidget(button);
    };
    contact(QStringLiteral("phoneRow"), char16_t(0xe0cd), QStringLiteral("Phone"), SupportLinks::phoneNumber(),
            &HelpSupportDialog::makePhoneCall);
    contact(QStringLiteral("emailRow"), char16_t(0xe0be), QStringLiteral("Email"), SupportLinks::email(),
            &HelpSupportDialog::sendEmail);
    contact(QStringLiteral("websiteRow"), char16_t(0xe051), QStringLiteral("Website"), SupportLinks::websiteHost(),
            &HelpSupportDialog::openWebsite);
    auto *line = new QFrame(body);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    col->addWidget(account_ui::textLabel(body, QStringLiteral("More Options"), 13, ThemeTextRole::Secondary, true));
    auto more = [&](const QString &objectName, char16_t glyph, const QString &label, const QString &then) {
        // Qt reads a single ampersand in button text as a shortcut mark, which would swallow the
        // one in "Terms & Conditions", hence the helper.
        auto *button = new QPushButton(literalButtonText(label), body);
        button->setObjectName(objectName);
        button->setProperty("kind", QStringLiteral("text"));
        // The inner lambda copies what it uses, since it can run again on a theme change, long
        // after this helper and its arguments are gone.
        followTheme(button, QStringLiteral("icon"), [=] { button->setIcon(QIcon(AppIcons::pixmap(glyph, 20, AppColors::getTextSecondaryColor()))); });
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
        // The dialog does not close itself; it only passes the keyword on to whoever opened it.
        connect(button, &QPushButton::clicked, this, [this, then] { emit closeRequested(then); });
        col->addWidget(button);
    };
    // The last argument must match a string compared in show(). A keyword unknown there would
    // close the dialog and do nothing more.
    more(QStringLiteral("termsRow"), char16_t(0xe873), QStringLiteral("Terms & Conditions"), QStringLiteral("terms"));
    more(QStringLiteral("privacyRow"), char16_t(0xe897), QStringLiteral("Privacy Policy"), QStringLiteral("privacy"));
    more(QStringLiteral("deleteAccountRow"), char16_t(0xe92b), QStringLiteral("Delete Account"), QStringLiteral("delete"));
    // Set only once the body has its layout and rows, because a scroll area does not reliably show
    // a widget whose layout is added afterwards.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setProperty("kind", QStringLiteral("text"));
    // Carries none of the three keywords, so the overlay closes without a further action.
    connect(close, &QPushButton::clicked, this, [this] { emit closeRequested(QString()); });
    outer->addWidget(close, 0, Qt::AlignRight);
}

void HelpSupportDialog::openChecked(const QUrl &url, DesktopOpener::Target kind, const QString &failureText,
                                    bool askFirst)
{
    try {
        DesktopOpener &opener = DesktopOpener::instance();
        // With `askFirst`, a link that no application handles is turned into an exception, so it
        // ends in the same handler as a failure of open() itself. Without it, open() is tried
        // straight away.
        if (askFirst && !opener.canOpen(url, kind))
            throw AppException(QStringLiteral("No application opens ") + url.scheme() + QStringLiteral(" links"));
        opener.open(url, kind);
    } catch (const std::exception &e) {
        // The log gets the cause as well, while the user sees only the short failure text.
        log::warning(failureText + QStringLiteral(": ") + exceptionText(e));
        account_ui::showError(this, failureText);
    }
}

void HelpSupportDialog::makePhoneCall()
{
    // Phone and mail links ask first whether something can open them; the website goes directly to
    // open().
    openChecked(SupportLinks::phoneUrl(), DesktopOpener::Target::Phone, QStringLiteral("Could not make phone call"), true);
}

void HelpSupportDialog::sendEmail()
{
    openChecked(SupportLinks::emailUrl(), DesktopOpener::Target::Mail, QStringLiteral("Could not open email client"), true);
}

void HelpSupportDialog::openWebsite()
{
    openChecked(SupportLinks::website(), DesktopOpener::Target::Web, QStringLiteral("Could not open website"), false);
}

ModalOverlay *HelpSupportDialog::show(QWidget *anchor, Action onDeleteAccount, Action onPrivacyPolicy,
                                      Action onTermsAndConditions)
{
    auto *dialog = new HelpSupportDialog;
    // The anchor must not be null, as its window is used for the sizes below.
    QWidget *window = anchor->window();
    ModalOverlay::Options options;
    // Above 600 pixels the content is capped at 500; otherwise it may use the full window width.
    // The minimum leaves 32 pixels free in narrow windows: a width of 800 gives at most 500 and at
    // least 500, a width of 400 gives at most 400 and at least 368.
    options.maxContentWidth = window->width() > 600 ? 500 : window->width();
    dialog->setMinimumWidth(qMin(500, window->width() - 32));
    // The callbacks are copied into the lambda because the result arrives after show() has
    // returned. Each is tested before the call, so a caller may leave out actions it does not
    // offer.
    ModalOverlay *overlay = ModalOverlay::open(anchor, dialog, options,
                                               [onDeleteAccount, onPrivacyPolicy, onTermsAndConditions](const QVariant &r) {
                                                   const QString then = r.toString();
                                                   if (then == QLatin1String("terms") && onTermsAndConditions)
                                                       onTermsAndConditions();
                                                   else if (then == QLatin1String("privacy") && onPrivacyPolicy)
                                                       onPrivacyPolicy();
                                                   else if (then == QLatin1String("delete") && onDeleteAccount)
                                                       onDeleteAccount();
                                               });
    // The overlay is the context object, so the connection ends with it and the captured pointer
    // is not used after its deletion. Closing with the keyword is what delivers it to the callback
    // above.
    connect(dialog, &HelpSupportDialog::closeRequested, overlay, [overlay](const QString &then) { overlay->close(then); });
    return overlay;
}

}  // namespace quorvel
