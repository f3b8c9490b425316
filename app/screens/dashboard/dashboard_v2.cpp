/*
 * Builds the home tab as one scrolling column of sections, chosen once from the user's role, and
 * afterwards only rewrites label texts and icons. The constructor lays out the page and stores the
 * labels that change in members. It then connects the providers' change signals to the refresh
 * methods and calls those once for the first values. Taps leave through the callbacks in the
 * context, either as a tab index or as a new screen handed to pushScreen. The first show event
 * queues the start-up work, which creates the dialogs, then the checks that use them.
 */
#include "app/screens/dashboard/dashboard_v2.h"

#include "app/providers/auth_provider.h"
#include "app/providers/order_provider.h"
#include "app/providers/table_provider.h"
#include "app/providers/theme_provider.h"
#include "app/screens/catalogue/ai_menu_upload_screen.h"
#include "app/screens/dashboard/dashboard_presenter.h"
#include "app/screens/dashboard/startup_dialogs.h"
#include "app/screens/expenses/expenses_screen.h"
#include "app/screens/notifications/notification_settings_screen.h"
#include "app/screens/reports/order_report_screen.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_notifier.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// These code points lie in the Unicode private use area (U+E000 to U+F8FF), so each fits in a
// single char16_t and has no standard meaning outside an icon font that defines it.
constexpr char16_t kBellGlyph = 0xe7f4;      // notifications
constexpr char16_t kSunGlyph = 0xe518;       // light_mode
constexpr char16_t kMoonGlyph = 0xe51c;      // dark_mode
constexpr char16_t kQrGlyph = 0xef6b;        // qr_code_2
constexpr char16_t kArrowGlyph = 0xe5e1;     // arrow_forward_ios
constexpr char16_t kWalletGlyph = 0xe850;    // account_balance_wallet
constexpr char16_t kAnalyticsGlyph = 0xe6e1; // analytics
constexpr char16_t kAiGlyph = 0xe3a5;        // auto_awesome
constexpr char16_t kSettingsGlyph = 0xe8b8;  // settings
constexpr char16_t kOrdersGlyph = 0xe8cc;    // shopping_cart
constexpr char16_t kMoneyGlyph = 0xe227;     // attach_money

// The titles made here share one object name, which suits a style selector but cannot pick out a
// single title with findChild.
QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("sectionTitle"));
    AppTextStyles::heading4().withThemeColor(ThemeTextRole::Primary).withWeight(700).applyTo(l);
    return l;
}

// Sets no colours itself: the dynamic property lets a style sheet select these frames, while the
// object name identifies the individual card for lookups.
QFrame *card(const QString &name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setProperty("card", true);
    return f;
}

// A tappable card: a flat push button holding its own layout.
QPushButton *tappable(const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setProperty("dashboardCard", true);
    b->setCursor(Qt::PointingHandCursor);
    // Expanding sideways lets cards with equal stretch share a row evenly, and lets a card that is
    // alone in its row fill it.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return b;
}

// Mouse events skip the label and go to the button beneath, so the whole card acts as one target.
// The label is returned so that the call can be wrapped around its creation.
QLabel *passive(QLabel *l)
{
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

}  // namespace

// Any of the provider pointers may be null. The matching connection is then skipped and the
// refresh methods fall back to empty data.
DashboardV2::DashboardV2(Context context, QWidget *parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("dashboardScreen"));
    // The default has to be in place before the call below, because calling an empty std::function
    // throws.
    if (!m_context.isOwner)
        m_context.isOwner = [] { return StorageManager::instance().isOwner(); };
    // The role is read only here. Sections and cards do not follow a later role change; that takes
    // a new DashboardV2.
    const bool owner = m_context.isOwner();
    const DashboardPresenter::Sections sections = DashboardPresenter::sectionsFor(owner);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The page follows the viewport's width, so the content reflows instead of keeping its own
    // size inside the scroll area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Must exist before the build methods run, since they use m_page as the parent of what they
    // create.
    m_page = new QWidget(scroll);
    m_page->setObjectName(QStringLiteral("dashboardPage"));
    auto *v = new QVBoxLayout(m_page);
    // The bottom margin is 90 against 16 on the other sides, which lets the last section scroll
    // well clear of the lower edge.
    v->setContentsMargins(16, 16, 16, 90);
    v->setSpacing(16);
    v->addWidget(buildHeader());
    if (sections.todaysPerformance)
        v->addWidget(buildPerformance());
    v->addWidget(buildExpenses());
    v->addWidget(buildQuickActions(owner));
    v->addWidget(buildTableOverview());
    if (sections.smartNotifications)
        v->addWidget(buildNotifications());
    // Takes up spare height in a tall window, so the sections stay together at the top.
    v->addStretch(1);
    scroll->setWidget(m_page);
    outer->addWidget(scroll);

    if (m_context.auth)
        connect(m_context.auth, &AuthProvider::changed, this, &DashboardV2::refreshHeader);
    // Texts follow a theme change by themselves; the icons are drawn again.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::themeApplied, this, &DashboardV2::refreshHeader);
    // Without the performance section there are no labels to update, so the signal is not
    // connected at all.
    if (m_context.orders && sections.todaysPerformance)
        connect(m_context.orders, &OrderProvider::changed, this, &DashboardV2::refreshPerformance);
    if (m_context.tables)
        connect(m_context.tables, &TableProvider::changed, this, &DashboardV2::refreshTables);
    // The signals report only later changes, so the current values are fetched once here. This has
    // to follow the build methods, which create the labels being filled.
    refreshHeader();
    refreshPerformance();
    refreshTables();
}

// Members are destroyed before QObject children. Left to that order, m_dialogs would go while
// m_checks, a child of this widget, still held a raw pointer to it. The delete does nothing if the
// Dashboard was never shown. The destructor is defined here because the header only forward
// declares StartupDialogs, and unique_ptr needs the full type to delete it.
DashboardV2::~DashboardV2()
{
    // The checks go first, so that closing the dialogs resumes nothing.
    delete m_checks;
    m_checks = nullptr;
}

// Creates the name row, the greeting and the QR card. The bell and theme buttons get no icon here;
// refreshHeader draws them, so it must run after this.
QWidget *DashboardV2::buildHeader()
{
    auto *header = new QWidget(m_page);
    auto *v = new QVBoxLayout(header);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *row = new QHBoxLayout;
    m_orgName = new QLabel(header);
    m_orgName->setObjectName(QStringLiteral("organizationName"));
    // With the horizontal size hint ignored, a long organization name is cut off in the space that
    // remains instead of pushing the buttons out or widening the page.
    m_orgName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    AppTextStyles::heading1().withThemeColor(ThemeTextRole::Primary).withWeight(700).applyTo(m_orgName);
    row->addWidget(m_orgName, 1);
    auto *bell = new QPushButton(header);
    bell->setObjectName(QStringLiteral("notificationsButton"));
    bell->setFlat(true);
    bell->setProperty("iconButton", true);
    bell->setIconSize(QSize(24, 24));
    bell->setToolTip(QStringLiteral("Notification settings"));
    bell->setCursor(Qt::PointingHandCursor);
    connect(bell, &QPushButton::clicked, this, [this] { pushScreen(new NotificationSettingsScreen); });
    row->addWidget(bell);
    m_themeButton = new QPushButton(header);
    m_themeButton->setObjectName(QStringLiteral("themeButton"));
    m_themeButton->setFlat(true);
    m_themeButton->setProperty("iconButton", true);
    m_themeButton->setIconSize(QSize(24, 24));
    m_themeButton->setToolTip(QStringLiteral("Switch theme"));
    m_themeButton->setCursor(Qt::PointingHandCursor);
    // The provider is tested at each click, so without one the button stays visible but does
    // nothing.
    connect(m_themeButton, &QPushButton::clicked, this, [this] {
        if (!m_context.theme)
            return;
        // The result is not awaited, and the icon is not changed here: refreshHeader redraws it
        // when ThemeNotifier reports that a theme was applied.
        auto task = m_context.theme->toggleTheme();
        Q_UNUSED(task);
    });
    row->addWidget(m_themeButton);
    v->addLayout(row);
    m_greeting = new QLabel(header);
    m_greeting->setObjectName(QStringLiteral("greeting"));
    AppTextStyles::body().withSize(16).withThemeColor(ThemeTextRole::Secondary).applyTo(m_greeting);
    v->addWidget(m_greeting);

    auto *qr = card(QStringLiteral("qrSystemCard"), header);
    auto *qv = new QVBoxLayout(qr);
    qv->setContentsMargins(16, 16, 16, 8);
    auto *top = new QHBoxLayout;
    auto *art = AppIcons::label(kQrGlyph, 44, AppColors::primary(), qr);
    art->setObjectName(QStringLiteral("qrArt"));
    art->setFixedSize(72, 72);
    art->setAlignment(Qt::AlignCenter);
    // HexArgb writes #AARRGGBB. The default name() gives #RRGGBB, which would drop the opacity and
    // paint a solid tile.
    art->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 16px; }")
                           .arg(AppColors::withOpacity(AppColors::primary(), 0.12).name(QColor::HexArgb)));
    top->addWidget(art);
    auto *texts = new QVBoxLayout;
    auto *t = new QLabel(QStringLiteral("Smart Table QR System"), qr);
    AppTextStyles::heading4().withThemeColor(ThemeTextRole::Primary).withWeight(700).applyTo(t);
    auto *s = new QLabel(QStringLiteral("Contactless ordering with QR codes"), qr);
    s->setWordWrap(true);
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(s);
    texts->addStretch(1);
    texts->addWidget(t);
    texts->addWidget(s);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    qv->addLayout(top);
    auto *line = new QFrame(qr);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::getGlassBorderColor().name(QColor::HexArgb)));
    qv->addWidget(line);
    auto *manage = tappable(QStringLiteral("manageTablesButton"), qr);
    manage->setFlat(true);
    auto *mh = new QHBoxLayout(manage);
    mh->setContentsMargins(4, 6, 4, 6);
    mh->addWidget(passive(AppIcons::label(kQrGlyph, 20, AppColors::primary(), manage)));
    auto *ml = passive(new QLabel(QStringLiteral("Manage Tables & QR Codes"), manage));
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(600).withColor(AppColors::primary()).applyTo(ml);
    mh->addWidget(ml, 1);
    mh->addWidget(passive(AppIcons::label(kArrowGlyph, 16, AppColors::primary(), manage)));
    // A push button takes its size hint from its own text and icon, both empty here, and not from
    // the layout inside it, so the height has to be set by hand.
    manage->setMinimumHeight(40);
    // Tab indexes are plain numbers agreed with the receiver of onTabChanged: here 1 is used for
    // the menu, 2 for orders and 3 for tables. Reordering the tabs means changing them in these
    // handlers too.
    connect(manage, &QPushButton::clicked, this, [this] {
        if (m_context.onTabChanged)
            m_context.onTabChanged(3);
    });
    qv->addWidget(manage);
    v->addWidget(qr);
    return header;
}

// Called only when the role has this section. Otherwise m_orders and m_revenue stay null, and the
// code that reads them tests for that.
QWidget *DashboardV2::buildPerformance()
{
    auto *section = new QWidget(m_page);
    section->setObjectName(QStringLiteral("todaysPerformance"));
    auto *v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(sectionTitle(QStringLiteral("Today's Performance"), section));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // Builds one figure card and hands its number label back through `value`, so the member passed
    // by address points to the label that refreshPerformance later writes. Capturing by reference
    // is fine because the lambda is used only within this method.
    auto stat = [&](const QString &name, const QString &label, char16_t glyph, const QColor &color, QLabel **value) {
        auto *c = card(name, section);
        auto *cv = new QVBoxLayout(c);
        cv->setContentsMargins(16, 14, 16, 14);
        auto *top = new QHBoxLayout;
        top->addWidget(AppIcons::label(glyph, 22, color, c));
        top->addStretch(1);
        cv->addLayout(top);
        *value = new QLabel(QStringLiteral("0"), c);
        AppTextStyles::heading2().withThemeColor(ThemeTextRole::Primary).withWeight(700).applyTo(*value);
        cv->addWidget(*value);
        auto *l = new QLabel(label, c);
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(l);
        cv->addWidget(l);
        row->addWidget(c, 1);
    };
    stat(QStringLiteral("ordersStat"), QStringLiteral("Orders"), kOrdersGlyph, AppColors::info(), &m_orders);
    stat(QStringLiteral("revenueStat"), QStringLiteral("Revenue"), kMoneyGlyph, AppColors::success(), &m_revenue);
    v->addLayout(row);
    return section;
}

// Shared builder for the shortcut cards. `highlighted` sets a property that styles can select on,
// adds the badge and turns off wrapping of the subtitle.
QWidget *DashboardV2::actionCard(const QString &name, char16_t glyph, const QString &title, const QString &subtitle,
                                     const QColor &color, std::function<void()> onTap, bool highlighted)
{
    auto *b = tappable(name, m_page);
    if (highlighted)
        b->setProperty("highlighted", true);
    auto *v = new QVBoxLayout(b);
    v->setContentsMargins(16, 14, 16, 14);
    auto *top = new QHBoxLayout;
    // Everything placed on the card goes through passive(), and a label added later should too, so
    // that it does not come between the pointer and the button.
    top->addWidget(passive(AppIcons::label(glyph, 26, color, b)));
    top->addStretch(1);
    if (highlighted) {
        auto *badge = passive(new QLabel(QStringLiteral("AI"), b));
        badge->setObjectName(QStringLiteral("aiBadge"));
        top->addWidget(badge);
    }
    v->addLayout(top);
    auto *t = passive(new QLabel(title, b));
    t->setWordWrap(true);
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(700).applyTo(t);
    v->addWidget(t);
    auto *s = passive(new QLabel(subtitle, b));
    s->setWordWrap(!highlighted);  // the AI card's subtitle keeps to one line
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(s);
    v->addWidget(s);
    // As with the manage button, the inner layout does not count towards the button's size hint;
    // without this minimum the card could shrink to the height of an empty button.
    b->setMinimumHeight(110);
    // `onTap` is captured by value, because the parameter is gone by the time the user clicks.
    connect(b, &QPushButton::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
    return b;
}

// Built for both roles. A new screen is created on each press, not kept between visits.
QWidget *DashboardV2::buildExpenses()
{
    return actionCard(QStringLiteral("expensesCard"), kWalletGlyph, QStringLiteral("Expenses"),
                      QStringLiteral("Manage expenses & items"), AppColors::warning(),
                      [this] { pushScreen(new ExpensesScreen); });
}

// An owner gets two rows of two: Orders and Analytics, then AI Menu Upload and Menu. For others,
// Orders and Menu each stand alone and stretch over the full row.
QWidget *DashboardV2::buildQuickActions(bool owner)
{
    auto *section = new QWidget(m_page);
    section->setObjectName(QStringLiteral("quickActions"));
    auto *v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(sectionTitle(QStringLiteral("Quick Actions"), section));
    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    first->addWidget(actionCard(QStringLiteral("ordersAction"), kOrdersGlyph, QStringLiteral("Orders"),
                                QStringLiteral("View active orders"), AppColors::info(), [this] {
                                    if (m_context.onTabChanged)
                                        m_context.onTabChanged(2);
                                }),
                     1);
    if (owner) {
        // fromRgba reads the value as AARRGGBB, so the leading FF is the alpha and makes the
        // colour opaque; the rest is red 9B, green 59, blue B6.
        first->addWidget(actionCard(QStringLiteral("analyticsAction"), kAnalyticsGlyph, QStringLiteral("Analytics"),
                                    QStringLiteral("View reports & insights"), QColor::fromRgba(0xFF9B59B6),
                                    [this] { pushScreen(new OrderReportScreen); }),
                         1);
    }
    v->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setSpacing(12);
    if (owner) {
        second->addWidget(actionCard(QStringLiteral("aiMenuUploadAction"), kAiGlyph, QStringLiteral("AI Menu Upload"),
                                     QStringLiteral("Upload with AI"), AppColors::primary(),
                                     [this] { pushScreen(new AiMenuUploadScreen); }, true),
                          1);
    }
    second->addWidget(actionCard(QStringLiteral("menuAction"), AppIcons::restaurantMenu, QStringLiteral("Menu"),
                                 QStringLiteral("Manage menu items"), AppColors::success(), [this] {
                                     if (m_context.onTabChanged)
                                         m_context.onTabChanged(1);
                                 }),
                      1);
    v->addLayout(second);
    return section;
}

// Built for every role, so refreshTables can use its three labels without a null check.
QWidget *DashboardV2::buildTableOverview()
{
    auto *section = card(QStringLiteral("tableOverview"), m_page);
    auto *v = new QVBoxLayout(section);
    v->setContentsMargins(16, 14, 16, 14);
    auto *head = new QHBoxLayout;
    head->addWidget(sectionTitle(QStringLiteral("Table Overview"), section), 1);
    auto *all = new QPushButton(QStringLiteral("View All"), section);
    all->setObjectName(QStringLiteral("viewAllTables"));
    all->setFlat(true);
    all->setProperty("iconButton", true);
    all->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(AppColors::primary().name()));
    all->setCursor(Qt::PointingHandCursor);
    connect(all, &QPushButton::clicked, this, [this] {
        if (m_context.onTabChanged)
            m_context.onTabChanged(3);
    });
    head->addWidget(all);
    v->addLayout(head);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // Works like the helper in buildPerformance: the number label is returned through `value` into
    // the member given by the caller.
    auto stat = [&](const QString &label, const QColor &color, QLabel **value) {
        auto *c = new QFrame(section);
        // The name is needed by the selector below. QLabel derives from QFrame, so a bare QFrame
        // rule would also paint the tint and rounded corners on the two labels inside.
        c->setObjectName(QStringLiteral("tableStat"));
        c->setStyleSheet(QStringLiteral("QFrame#tableStat { background: %1; border-radius: 12px; }")
                             .arg(AppColors::withOpacity(color, 0.10).name(QColor::HexArgb)));
        auto *cv = new QVBoxLayout(c);
        *value = new QLabel(QStringLiteral("0"), c);
        (*value)->setAlignment(Qt::AlignCenter);
        AppTextStyles::heading2().withThemeColor(ThemeTextRole::Primary).withWeight(700).withColor(color).applyTo(*value);
        cv->addWidget(*value);
        auto *l = new QLabel(label, c);
        l->setAlignment(Qt::AlignCenter);
        AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(l);
        cv->addWidget(l);
        row->addWidget(c, 1);
    };
    stat(QStringLiteral("Total"), AppColors::info(), &m_total);
    stat(QStringLiteral("Available"), AppColors::success(), &m_available);
    stat(QStringLiteral("Occupied"), AppColors::error(), &m_occupied);
    v->addLayout(row);
    return section;
}

// Present only when the role's sections ask for it. The gear button's icon is left to
// refreshHeader, which finds the button by its object name.
QWidget *DashboardV2::buildNotifications()
{
    auto *section = card(QStringLiteral("smartNotifications"), m_page);
    auto *h = new QHBoxLayout(section);
    h->setContentsMargins(16, 14, 16, 14);
    h->addWidget(AppIcons::label(kBellGlyph, 28, AppColors::primary(), section));
    auto *texts = new QVBoxLayout;
    auto *t = new QLabel(QStringLiteral("Smart Notifications"), section);
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(700).applyTo(t);
    auto *s = new QLabel(QStringLiteral("Voice alerts & push notifications enabled"), section);
    s->setWordWrap(true);
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(s);
    texts->addWidget(t);
    texts->addWidget(s);
    h->addLayout(texts, 1);
    auto *gear = new QPushButton(section);
    gear->setObjectName(QStringLiteral("notificationSettingsButton"));
    gear->setFlat(true);
    gear->setProperty("iconButton", true);
    gear->setIconSize(QSize(22, 22));
    gear->setCursor(Qt::PointingHandCursor);
    connect(gear, &QPushButton::clicked, this, [this] { pushScreen(new NotificationSettingsScreen); });
    h->addWidget(gear);
    return section;
}

// Runs at construction, when the account changes and when a theme is applied. Icons are pixmaps
// drawn in a fixed colour, so they must be made again for each theme.
void DashboardV2::refreshHeader()
{
    // With no provider the presenter is given an empty user and decides what the texts say.
    const std::optional<User> user = m_context.auth ? m_context.auth->user() : std::nullopt;
    m_orgName->setText(DashboardPresenter::organizationName(user));
    m_greeting->setText(DashboardPresenter::greeting(user));
    // A missing theme provider counts as light. The icon shows the mode a press leads to: the sun
    // while dark, the moon while light.
    const bool dark = m_context.theme && m_context.theme->isDarkMode();
    m_themeButton->setIcon(QIcon(AppIcons::pixmap(dark ? kSunGlyph : kMoonGlyph, 24, AppColors::getTextPrimaryColor(), 2.0)));
    if (auto *bell = findChild<QPushButton *>(QStringLiteral("notificationsButton")))
        bell->setIcon(QIcon(AppIcons::pixmap(kBellGlyph, 24, AppColors::getTextPrimaryColor(), 2.0)));
    // Null when the notifications section was not built, in which case there is nothing to draw.
    if (auto *gear = findChild<QPushButton *>(QStringLiteral("notificationSettingsButton")))
        gear->setIcon(QIcon(AppIcons::pixmap(kSettingsGlyph, 22, AppColors::getTextSecondaryColor(), 2.0)));
}

void DashboardV2::refreshPerformance()
{
    // The constructor calls this for every role. One test covers both labels, since
    // buildPerformance creates them together.
    if (!m_orders)
        return;
    // Without an order provider the presenter formats an empty object, so both labels still go
    // through the same formatting.
    const Json performance = m_context.orders ? m_context.orders->todayPerformance() : Json::object();
    m_orders->setText(DashboardPresenter::ordersText(performance));
    m_revenue->setText(DashboardPresenter::revenueText(performance));
}

void DashboardV2::refreshTables()
{
    // The counts are looked up by key, and an empty map stands in when there is no table provider.
    // The keys below must match those used by tableStats.
    const std::map<QString, int64_t> stats = m_context.tables ? m_context.tables->tableStats() : std::map<QString, int64_t>{};
    m_total->setText(QString::number(DashboardPresenter::tableCount(stats, QStringLiteral("total"))));
    m_available->setText(QString::number(DashboardPresenter::tableCount(stats, QStringLiteral("available"))));
    m_occupied->setText(QString::number(DashboardPresenter::tableCount(stats, QStringLiteral("occupied"))));
}

void DashboardV2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Switching away and back can bring further show events; the flag keeps the start-up work from
    // running again.
    if (m_started)
        return;
    // Set before the timer is queued, so another show event that arrives before it fires cannot
    // queue a second run. The timer is bound to this object and is dropped if the Dashboard is
    // destroyed first.
    m_started = true;
    // Runs once, right after the first frame of this Dashboard.
    QTimer::singleShot(0, this, &DashboardV2::afterFirstFrame);
}

void DashboardV2::afterFirstFrame()
{
    // Has to come before the checks, which receive a raw pointer to it; ownership stays with
    // m_dialogs.
    m_dialogs = std::make_unique<StartupDialogs>(this);
    m_checks = new DashboardStartupChecks(m_context.services ? *m_context.services : DashboardStartupChecks::platformServices(),
                                          m_dialogs.get(), this);
    // A QCoro task starts at once and carries on after its Task object is destroyed, so the result
    // can be dropped. Neither check waits for the other: the permission check starts as soon as
    // this call first suspends or ends.
    auto status = m_checks->checkAppStatus();
    Q_UNUSED(status);
    auto permission = m_checks->checkAndShowNotificationPermission();
    Q_UNUSED(permission);
    // The provider is passed in from outside and may already be initialized, so it is started only
    // when needed. Later figures arrive through its changed signal.
    if (m_context.tables && !m_context.tables->isInitialized()) {
        auto task = m_context.tables->initialize();
        Q_UNUSED(task);
    }
}

// Takes a screen created without a parent and passes it on exactly once: to the context's
// callback, else to the enclosing Navigator. With neither, it is scheduled for deletion so that it
// does not leak.
void DashboardV2::pushScreen(QWidget *screen)
{
    if (m_context.push) {
        m_context.push(screen);
        return;
    }
    if (Navigator *nav = Navigator::of(this))
        nav->push(screen);
    else
        screen->deleteLater();
}

QString DashboardV2::organizationText() const { return m_orgName->text(); }
QString DashboardV2::greetingText() const { return m_greeting->text(); }
// An empty string means that the section was not built for this role, as opposed to a shown figure
// such as "0". The same holds for the revenue.
QString DashboardV2::ordersText() const { return m_orders ? m_orders->text() : QString(); }
QString DashboardV2::revenueText() const { return m_revenue ? m_revenue->text() : QString(); }
QStringList DashboardV2::tableOverviewTexts() const
{
    // The order is fixed: total, available, occupied.
    return {m_total->text(), m_available->text(), m_occupied->text()};
}

// Reports what was built, not what is on screen, because findChild ignores visibility. For a
// non-owner, analyticsAction and aiMenuUploadAction are absent.
QStringList DashboardV2::visibleParts() const
{
    QStringList out;
    // The names repeat those given in the build methods. A part renamed there but not here
    // silently drops out of the result, which keeps the order of this list.
    const QStringList names = {QStringLiteral("todaysPerformance"), QStringLiteral("expensesCard"),
                               QStringLiteral("ordersAction"), QStringLiteral("analyticsAction"),
                               QStringLiteral("aiMenuUploadAction"), QStringLiteral("menuAction"),
                               QStringLiteral("tableOverview"), QStringLiteral("smartNotifications")};
    for (const QString &n : names) {
        if (m_page->findChild<QWidget *>(n))
            out << n;
    }
    return out;
}

bool DashboardV2::press(const QString &objectName)
{
    // The type must match as well as the name, so asking for a plain frame such as tableOverview
    // gives false.
    auto *b = m_page->findChild<QPushButton *>(objectName);
    if (!b)
        return false;
    // The connected handlers run before click() returns. A disabled button ignores the click, so
    // true means that the button was found, not that its action ran.
    b->click();
    return true;
}

}  // namespace quorvel
