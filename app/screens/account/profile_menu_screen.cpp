/*
 * Builds the page frame once in the constructor and then refills boxes inside it. The user card
 * and the organization row are thrown away and built again whenever their provider signals a
 * change, while the menu is filled once, at construction. Loading starts from the event loop and
 * reports back only through those signals or an error message. The dialogs and sign-out run later
 * through callbacks and coroutines, which hold a QPointer to the screen because it may be gone by
 * the time they continue.
 */
#include "app/screens/account/profile_menu_screen.h"

#include "app/api/failure_text.h"
#include "app/models/json_read.h"
#include "app/providers/organization_provider.h"
#include "app/providers/user_provider.h"
#include "app/root_view.h"
#include "app/screens/account/account_ui.h"
#include "app/screens/account/help_support_dialog.h"
#include "app/screens/account/organization_edit_screen.h"
#include "app/screens/account/profile_edit_screen.h"
#include "app/screens/account/staff_management_screen.h"
#include "app/screens/account/support_links.h"
#include "app/screens/notifications/notification_settings_screen.h"
#include "app/screens/printing/printer_settings_widget.h"
#include "app/services/desktop_opener.h"
#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/network_image.h"
#include "app/widgets/profile_avatar.h"
#include "app/widgets/toggle_switch.h"
#include "quorvel/product_info.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {
// Empties a layout but keeps the layout object, so the caller can fill it again. Widgets go
// through deleteLater(), which means they stay children of their parent until the event loop runs,
// although they have already left the layout.
void clearLayout(QLayout *layout)
{
    // Removing an item moves the others down, so index 0 is right on each pass; takeAt() returns
    // null once the layout is empty.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        if (QLayout *l = item->layout())
            clearLayout(l);  // the item is the layout: deleted below
        // For a widget this frees just the wrapper item, as the widget is deleted separately. For
        // a nested layout it frees the layout itself, which must be emptied first.
        delete item;
    }
}

// Waits for both tasks even if the first one fails, then rethrows. QCoro tasks start when they are
// called, so the two already overlap and only the waiting is in sequence. If a throws and b
// succeeds, the caller sees a's error, but not before b has finished.
QCoro::Task<void> waitBoth(QCoro::Task<void> a, QCoro::Task<void> b)
{
    // The error is carried out of the handler in a variable because co_await is not allowed inside
    // a catch block.
    std::exception_ptr failure;
    try {
        co_await std::move(a);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await std::move(b);
    } catch (...) {
        // When both fail, the first task's error is kept and the second is dropped.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}
}  // namespace

// Both providers are kept as references and must outlive the screen. The layouts have to be in
// place before the first rebuild calls, since those find the parent for their new widgets through
// the boxes.
ProfileMenuScreen::ProfileMenuScreen(UserProvider &users, OrganizationProvider &organization, Hooks hooks,
                                     QWidget *parent)
    : QWidget(parent), m_users(users), m_organization(organization), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("ProfileMenuScreen"));
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    account_ui::PageBar bar = account_ui::pageBar(this, QStringLiteral("Profile"));
    QPushButton *logout = account_ui::iconButton(bar.bar, char16_t(0xe9ba), QColor(0xE5, 0x39, 0x35),
                                                 QStringLiteral("Logout"), 24);
    logout->setObjectName(QStringLiteral("logoutButton"));
    connect(logout, &QPushButton::clicked, this, &ProfileMenuScreen::showLogoutConfirmation);
    bar.actions->addWidget(logout);
    col->addWidget(bar.bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *contentCol = new QVBoxLayout(content);
    contentCol->setContentsMargins(16, 16, 16, 16);
    contentCol->setSpacing(12);
    QFrame *userCard = account_ui::card(content);
    auto *userCol = new QVBoxLayout(userCard);
    userCol->setContentsMargins(20, 20, 20, 20);
    // These two boxes have no parent yet. Adding them to the card's layout below is what makes
    // parentWidget() return the card in the rebuild methods.
    m_userBox = new QVBoxLayout;
    m_orgBox = new QVBoxLayout;
    userCol->addLayout(m_userBox);
    userCol->addLayout(m_orgBox);
    contentCol->addWidget(userCard);
    m_menuBox = new QVBoxLayout;
    m_menuBox->setSpacing(8);
    contentCol->addLayout(m_menuBox);
    // The version set on the application wins; the built-in one is used only when that is empty.
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QString::fromUtf8(kProductVersion);
    // Splits the build number from the version: "1.0.18+57" gives "1.0.18" and "57". Without a
    // plus sign, value(1) is an empty string and the build part is left out. Splitting an empty
    // string still gives one empty part, so first() is valid and the line says "Unknown".
    const QStringList parts = version.split(QLatin1Char('+'));
    m_version = account_ui::textLabel(content,
                                      parts.first().isEmpty() ? versionLine(QStringLiteral("Unknown"), QString())
                                                              : versionLine(parts.first(), parts.value(1)),
                                      12, ThemeTextRole::Secondary);
    m_version->setObjectName(QStringLiteral("versionLine"));
    contentCol->addWidget(m_version, 0, Qt::AlignHCenter);
    contentCol->addStretch(1);
    scroll->setWidget(content);
    col->addWidget(scroll, 1);

    // Passing this as the receiver ends both connections when the screen is destroyed, even though
    // the providers live on.
    connect(&m_users, &UserProvider::changed, this, &ProfileMenuScreen::rebuildUserCard);
    connect(&m_organization, &OrganizationProvider::changed, this, &ProfileMenuScreen::rebuildOrganizationRow);
    // The first fill shows whatever the providers hold at this moment, before any loading has been
    // started by this screen.
    rebuildUserCard();
    rebuildOrganizationRow();
    rebuildMenu();
    // A zero timer runs once control is back in the event loop, so loading begins after
    // construction is complete. The returned task is not awaited, which is why loadData() handles
    // its own exceptions.
    QPointer<ProfileMenuScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->loadData();
    });
}

QString ProfileMenuScreen::versionLine(const QString &version, const QString &build)
{
    QString line = QStringLiteral("Version ") + version;
    if (!build.isEmpty())
        line += QStringLiteral(" (Build ") + build + QLatin1Char(')');
    return line;
}

// Success needs no code here: the cards are redrawn by the providers' changed signals. After the
// wait, this may be used only if self is still set.
QCoro::Task<void> ProfileMenuScreen::loadData()
{
    QPointer<ProfileMenuScreen> self(this);
    try {
        // Both loads are started while the arguments are evaluated, so they run side by side. An
        // error message appears only after both have ended, and there is one message even if both
        // fail.
        co_await waitBoth(m_users.loadCurrentUser(), m_organization.loadOrganizationData());
    } catch (...) {
        if (self)
            account_ui::showError(this, QStringLiteral("Failed to load data: ")
                                            + failure_text::textOf(std::current_exception()));
    }
}

// Replaces the whole card instead of updating labels, so pointers to its widgets must not be kept
// across calls. While the provider is loading, grey bars take the place of the picture and texts,
// and the method returns early.
void ProfileMenuScreen::rebuildUserCard()
{
    clearLayout(m_userBox);
    QWidget *host = m_userBox->parentWidget();
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    if (m_users.isLoading()) {
        auto shimmer = [host](int w, int h, int radius) { return account_ui::shimmerBar(host, w, h, radius); };
        row->addWidget(shimmer(80, 80, 40));
        auto *bars = new QVBoxLayout;
        bars->addWidget(shimmer(160, 18, 6));
        bars->addWidget(shimmer(120, 14, 6));
        bars->addWidget(shimmer(60, 18, 9));
        row->addLayout(bars, 1);
        m_userBox->addLayout(row);
        return;
    }
    const std::optional<Json> &data = m_users.userData();
    const Json empty = Json::object();
    // Both branches are const lvalues, so the reference binds without copying the record. For that
    // reason the empty object must be a named local that lives as long as record is used.
    const Json &record = data ? *data : empty;
    // A missing picture or name is passed on as an empty string, so a user without data takes the
    // same path as one with a partial record.
    auto *avatar = new ProfileAvatar(account_ui::valueText(record, "profile_picture").value_or(QString()),
                                     account_ui::valueText(record, "first_name").value_or(QString()),
                                     account_ui::valueText(record, "last_name").value_or(QString()), 80, true, host);
    row->addWidget(avatar, 0, Qt::AlignVCenter);  // its own size, beside the name
    auto *texts = new QVBoxLayout;
    QLabel *name = account_ui::textLabel(host, account_ui::fullName(data), 20, ThemeTextRole::Primary, true);
    name->setObjectName(QStringLiteral("userName"));
    texts->addWidget(name);
    QLabel *phone = account_ui::textLabel(host, account_ui::valueText(record, "phone_number")
                                                    .value_or(QStringLiteral("No phone number")),
                                          14, ThemeTextRole::Secondary);
    phone->setObjectName(QStringLiteral("userPhone"));
    texts->addWidget(phone);
    // Without user data there is nothing to search, and roleLook() is given a null pointer to
    // choose the badge from.
    const account_ui::RoleLook role = account_ui::roleLook(data ? json_read::find(record, "role") : nullptr);
    QLabel *badge = account_ui::chip(host, role.word, role.color);
    badge->setObjectName(QStringLiteral("roleBadge"));
    texts->addWidget(badge);
    row->addLayout(texts, 1);
    m_userBox->addLayout(row);
}
// Combines two sources: the logo address comes from StorageManager and the name from the provider.
// Only the provider's signal triggers a redraw, so a logo stored later shows up at the next such
// signal.
void ProfileMenuScreen::rebuildOrganizationRow()
{
    clearLayout(m_orgBox);
    QWidget *host = m_orgBox->parentWidget();
    auto *line = new QFrame(host);
    line->setFrameShape(QFrame::HLine);
    // The style is handed over as a function, so the theme colours are read each time it is called
    // and not fixed at this point.
    setThemedStyleSheet(line, [=] { return QStringLiteral("color: %1;").arg(cssColor(AppColors::getGlassBorderColor())); });
    m_orgBox->addWidget(line);
    auto *row = new QHBoxLayout;
    auto *logo = new NetworkImage(host);
    logo->setObjectName(QStringLiteral("organizationLogo"));
    logo->setFixedSize(24, 24);
    logo->setCornerRadius(4);
    // One painter serves both the waiting and the failed state. The icon is sized by the width
    // alone, which fits because the logo is a 24 by 24 square.
    auto business = [](QPainter &p, const QRect &r) {
        p.drawPixmap(r.topLeft(), AppIcons::pixmap(char16_t(0xe0af), r.width(), AppColors::primary()));
    };
    logo->setPlaceholderPainter(business);
    logo->setErrorPainter(business);
    const std::optional<QString> logoUrl = StorageManager::instance().getOrganizationLogo();
    if (logoUrl && !logoUrl->isEmpty())
        logo->setUrl(*logoUrl);
    else
        logo->setUrl(QString());
    row->addWidget(logo);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(account_ui::textLabel(host, QStringLiteral("Organization"), 12, ThemeTextRole::Secondary));
    const std::optional<Json> &org = m_organization.organizationData();
    // The name falls back in two cases: no organization data at all, or a record from which no
    // name can be read.
    QLabel *name = account_ui::textLabel(host, (org ? account_ui::valueText(*org, "organization_name") : std::nullopt)
                                                   .value_or(QStringLiteral("Unknown Organization")),
                                         15, ThemeTextRole::Primary, true);
    name->setObjectName(QStringLiteral("organizationName"));
    texts->addWidget(name);
    row->addLayout(texts, 1);
    m_orgBox->addLayout(row);
}

// Creates one button per entry, in the order of the table. Ownership is read once per call and the
// constructor is the only caller, so a change of role does not alter a menu already on screen.
void ProfileMenuScreen::rebuildMenu()
{
    clearLayout(m_menuBox);
    QWidget *host = m_menuBox->parentWidget();
    // One menu row; ownerOnly hides it from users who are not owners, and action runs on a click.
    struct Entry {
        QString title;
        QString subtitle;
        char16_t icon;
        QColor colour;
        std::function<void()> action;
        bool ownerOnly;
    };
    // Seven entries, two of them for owners only, so an owner gets seven buttons and other users
    // get five. Each page is created inside its action, at the click, and not while the menu is
    // built.
    const std::vector<Entry> entries = {
        {QStringLiteral("Edit Profile"), QStringLiteral("Update your personal information"), char16_t(0xe7ff),
         QColor(0x1E, 0x88, 0xE5), [this] { navigateTo(new ProfileEditScreen(m_users)); }, false},
        {QStringLiteral("Organization Settings"), QStringLiteral("Manage your organization details"), char16_t(0xe0af),
         QColor(0xFB, 0x8C, 0x00), [this] { navigateTo(new OrganizationEditScreen(m_organization)); }, true},
        {QStringLiteral("Staff Management"), QStringLiteral("Manage your team members"), char16_t(0xe7fb),
         QColor(0x43, 0xA0, 0x47), [this] { navigateTo(new StaffManagementScreen); }, true},
        {QStringLiteral("Notifications"), QStringLiteral("Manage your notification preferences"), char16_t(0xe7f5),
         QColor(0x8E, 0x24, 0xAA), [this] { navigateTo(new NotificationSettingsScreen); }, false},
        {QStringLiteral("Printer Settings"), QStringLiteral("Discover and manage thermal printers"), char16_t(0xe8b6),
         QColor(0x39, 0x49, 0xAB), [this] { navigateTo(new PrinterSettingsWidget); }, false},
        {QStringLiteral("Auto Update"), QStringLiteral("Automatically check for app updates"), char16_t(0xe923),
         QColor(0x43, 0xA0, 0x47), [this] { showAutoUpdateSettings(); }, false},
        {QStringLiteral("Help & Support"), QStringLiteral("Get help and contact support"), char16_t(0xe8fd),
         QColor(0x00, 0x89, 0x7B), [this] { showHelpAndSupport(); }, false},
    };
    const bool owner = StorageManager::instance().isOwner();
    for (const Entry &entry : entries) {
        if (entry.ownerOnly && !owner)
            continue;
        auto *button = new QPushButton(host);
        button->setObjectName(QStringLiteral("menuEntry"));
        // menuTitles() reads this property back, so the name must match there.
        button->setProperty("menuTitle", entry.title);
        button->setAccessibleName(entry.title);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(68);
        // The capture by value copies the entry, though entry itself is a reference. The style
        // function can therefore still read the colour after the local table is gone.
        setThemedStyleSheet(button, [=] { return QStringLiteral("QPushButton#menuEntry { background: %1; border: 1px solid %2;"
                                             " border-radius: 12px; text-align: left; }"
                                             "QPushButton#menuEntry:hover { border: 1px solid %3; }")
                                  .arg(cssColor(AppColors::getSurfaceColor()), cssColor(AppColors::getGlassBorderColor()),
                                       cssColor(entry.colour)); });
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(12, 8, 12, 8);
        auto *tile = AppIcons::label(entry.icon, 22, entry.colour, button);
        tile->setFixedSize(40, 40);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                                .arg(cssColor(AppColors::withOpacity(entry.colour, 0.12))));
        row->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(account_ui::textLabel(button, entry.title, 15, ThemeTextRole::Primary, true));
        texts->addWidget(account_ui::textLabel(button, entry.subtitle, 12, ThemeTextRole::Secondary));
        row->addLayout(texts, 1);
        row->addWidget(AppIcons::label(AppIcons::chevronRight, 20, AppColors::getTextTertiaryColor(), button));
        // The table dies when this method returns, so the click handler needs its own copy of the
        // action.
        const auto action = entry.action;
        connect(button, &QPushButton::clicked, this, [action] { action(); });
        m_menuBox->addWidget(button);
    }
}

// Walks the layout and not the host's children, because buttons removed by clearLayout() remain
// children until their delayed deletion.
QStringList ProfileMenuScreen::menuTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_menuBox->count(); ++i) {
        if (QWidget *w = m_menuBox->itemAt(i)->widget())
            titles << w->property("menuTitle").toString();
    }
    return titles;
}

// Takes over a page that was created without a parent. If no navigator is found, nobody else would
// free it, so it is deleted here; callers must not touch the page after this call.
void ProfileMenuScreen::navigateTo(QWidget *page)
{
    if (Navigator *nav = Navigator::of(this))
        nav->push(page);
    else
        delete page;
}

// Builds the dialog by hand and stores the setting as soon as the switch is moved. Close merely
// shuts the overlay; it neither confirms nor reverts anything.
void ProfileMenuScreen::showAutoUpdateSettings()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("autoUpdateDialog"));
    setThemedStyleSheet(panel, [=] { return QStringLiteral("QFrame#autoUpdateDialog { background: %1; border-radius: 16px; }")
                             .arg(cssColor(AppColors::getSurfaceColor())); });
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(20, 18, 20, 12);
    auto *title = new QHBoxLayout;
    title->addWidget(AppIcons::label(char16_t(0xe923), 24, AppColors::primary(), panel));
    title->addWidget(account_ui::textLabel(panel, QStringLiteral("Auto Update Settings"), 18,
                                           ThemeTextRole::Primary, true),
                     1);
    col->addLayout(title);
    QLabel *text = account_ui::textLabel(panel, QStringLiteral("Automatically check and download app updates when available."),
                                         14, ThemeTextRole::Secondary);
    text->setWordWrap(true);
    col->addWidget(text);
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->addWidget(account_ui::textLabel(panel, QStringLiteral("Auto Update"), 15, ThemeTextRole::Primary, true));
    QLabel *state = account_ui::textLabel(panel, QString(), 12, ThemeTextRole::Secondary);
    state->setObjectName(QStringLiteral("autoUpdateState"));
    texts->addWidget(state);
    row->addLayout(texts, 1);
    auto *toggle = new ToggleSwitch(panel);
    toggle->setObjectName(QStringLiteral("autoUpdateSwitch"));
    // The stored value is set before toggled is connected, so opening the dialog neither saves nor
    // shows a message. The state text is filled by a direct call for the same reason.
    toggle->setChecked(StorageManager::instance().getWindowsAutoUpdate());
    auto showState = [state](bool on) {
        state->setText(on ? QStringLiteral("Updates will be checked automatically")
                          : QStringLiteral("Updates will not be checked automatically"));
    };
    showState(toggle->isChecked());
    row->addWidget(toggle);
    col->addLayout(row);
    auto *close = new QPushButton(QStringLiteral("Close"), panel);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setProperty("kind", QStringLiteral("text"));
    col->addWidget(close, 0, Qt::AlignRight);
    ModalOverlay::Options options;
    options.maxContentWidth = 460;
    ModalOverlay *overlay = ModalOverlay::open(this, panel, options);
    connect(close, &QPushButton::clicked, overlay, [overlay] { overlay->close(); });
    // Saving can outlast both the dialog and the screen, so the coroutine gets weak pointers to
    // them.
    QPointer<ModalOverlay> open(overlay);
    QPointer<ProfileMenuScreen> self(this);
    connect(toggle, &ToggleSwitch::toggled, panel, [showState, open, self](bool on) {
        showState(on);
        // This coroutine captures nothing on purpose. Captures live in the lambda object, a
        // temporary that is gone after the first suspension, whereas parameters are copied into
        // the coroutine frame and stay valid.
        [](bool value, QPointer<ModalOverlay> dialog, QPointer<ProfileMenuScreen> screen) -> QCoro::Task<void> {
            StorageManager &store = StorageManager::instance();
            // The store is initialized before each write, so the save does not depend on earlier
            // start-up work.
            co_await store.initialize();
            co_await store.saveWindowsAutoUpdate(value);
            // The value is already saved at this point; just the message depends on the dialog. A
            // closed overlay may not be deleted yet, so the null test alone would not be enough.
            if (dialog && !dialog->isClosed() && screen)
                account_ui::showSuccess(screen, value ? QStringLiteral("Auto update enabled")
                                                      : QStringLiteral("Auto update disabled"),
                                        2000);
        }(on, open, self);
    });
}

// Each choice in the help dialog comes back to a method of this screen through a weak pointer, and
// does nothing if the screen has been destroyed.
void ProfileMenuScreen::showHelpAndSupport()
{
    QPointer<ProfileMenuScreen> self(this);
    HelpSupportDialog::show(
        this,
        [self] {
            if (self)
                self->showDeleteAccountInfo();
        },
        [self] {
            if (self)
                self->openPrivacyPolicy();
        },
        [self] {
            if (self)
                self->openTermsAndConditions();
        });
}

void ProfileMenuScreen::showLogoutConfirmation()
{
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Logout");
    spec.text = QStringLiteral("Are you sure you want to logout?");
    spec.buttons = {{QStringLiteral("Cancel"), false, AppColors::getTextSecondaryColor(), false},
                    {QStringLiteral("Logout"), true, QColor(0xE5, 0x39, 0x35), false}};
    QPointer<ProfileMenuScreen> self(this);
    // Only an answer that reads as true starts the sign-out. An invalid QVariant converts to false
    // and so counts as a refusal.
    AppDialog::show(this, spec, [self](const QVariant &answer) {
        if (self && answer.toBool())
            self->performLogout();
    });
}

// A hook given to the constructor takes precedence over the current root view; with neither, the
// call ends without doing anything. Sign-out may remove this screen while it is being awaited, so
// the error path checks self before using this.
QCoro::Task<void> ProfileMenuScreen::performLogout()
{
    QPointer<ProfileMenuScreen> self(this);
    try {
        if (m_hooks.performLogout)
            co_await m_hooks.performLogout();
        else if (RootView *root = RootView::current())
            co_await root->performGlobalLogout();
    } catch (...) {
        if (self)
            account_ui::showError(this, QStringLiteral("Logout failed: ")
                                            + failure_text::textOf(std::current_exception()));
    }
}

// Only shows how to ask for deletion; no request is sent from here.
void ProfileMenuScreen::showDeleteAccountInfo()
{
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Delete Account");
    spec.text = QStringLiteral("To delete your account, please contact our support team at ") + SupportLinks::email()
                + QStringLiteral(". We will process your request within 24-48 hours.");
    spec.buttons = {{QStringLiteral("OK"), true, std::nullopt, false}};
    AppDialog::show(this, spec);
}

// Opens the privacy page for both callers, which differ just in the message shown on failure.
// Errors derived from std::exception become that message, while anything else passes through to
// the caller.
void ProfileMenuScreen::openLink(const QString &failureText)
{
    try {
        DesktopOpener::instance().open(SupportLinks::privacyUrl(), DesktopOpener::Target::Web);
    } catch (const std::exception &) {
        account_ui::showError(this, failureText);
    }
}

void ProfileMenuScreen::openPrivacyPolicy()
{
    openLink(QStringLiteral("Could not open Privacy Policy"));
}

void ProfileMenuScreen::openTermsAndConditions()
{
    // There is no separate terms page: the privacy page covers both.
    openLink(QStringLiteral("Could not open Terms & Conditions"));
}

}  // namespace quorvel
