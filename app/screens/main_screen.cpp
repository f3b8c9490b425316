/*
 * Forms the main window's shell: one tab screen at a time, with a side bar on wide windows and a
 * bottom bar on narrow ones. A tab change stores the table and order ids first and then calls
 * setSelected(), which clamps the index, lets showTab() build the screen through the factory,
 * redraws the navigation and emits the signal. Tab screens get callbacks in their arguments to
 * switch tabs themselves. No layout manages the top-level parts: relayout() places them from the
 * window size, the animated side bar width and the floating button's offset.
 */
#include "app/screens/main_screen.h"

#include "app/screens/global_back_button_handler.h"
#include "app/services/haptics_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/app_icon_sizes.h"
#include "app/theme/app_theme.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_notifier.h"
#include "app/utils/log.h"
#include "app/utils/screen_utils.h"
#include "app/widgets/animations.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/app_logo.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/network_image.h"
#include "app/widgets/snack_bar_host.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorvel {

namespace {

QString idText(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}

// A navigation item that reacts to a click anywhere on it.
class NavItem : public QFrame {
public:
    NavItem(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_tap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground, true);
    }

protected:
    // Acts on release, and only with the pointer still inside, so a press can be called off by
    // moving away. The callback may rebuild the navigation and discard this very item; that works
    // because clearLayout() defers the deletion.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_tap)
            m_tap();
    }

private:
    std::function<void()> m_tap;
};

// A small dot marking the selected side-bar item.
class Dot : public QWidget {
public:
    Dot(const QColor &c, QWidget *parent) : QWidget(parent), m_color(c) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// Empties a layout but keeps the layout itself. Widgets are deleted later because the call can
// come from a click on one of them, and hidden now so that they are not seen beside their
// replacements until then. An item taken out belongs to the caller, hence the delete. Only widgets
// placed directly in the layout are handled, not those of nested layouts.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace

const QList<NavigationItem> &MainScreen::navigationItems()
{
    // The last field is the tab index handed to setSelected(). showTab() gives ids to 1 and 2 by
    // number, and setSelected() clamps to 0 through 4, so adding or reordering entries means
    // changing those places and tabScreenName() as well.
    static const QList<NavigationItem> items = {
        {AppIcons::dashboard, QStringLiteral("Dashboard"), 0},
        {AppIcons::restaurantMenu, QStringLiteral("Menu"), 1},
        {AppIcons::receipt, QStringLiteral("Orders"), 2},
        {AppIcons::tableRestaurant, QStringLiteral("Tables"), 3},
        {AppIcons::person, QStringLiteral("Profile"), 4},
    };
    return items;
}

QString MainScreen::tabScreenName(int index)
{
    static const QStringList names = {QStringLiteral("DashboardV2"), QStringLiteral("MenuScreen"),
                                      QStringLiteral("OrdersScreen"), QStringLiteral("TablesScreen"),
                                      QStringLiteral("ProfileMenuScreen")};
    // An index outside the list gives an empty string.
    return names.value(index);
}

// Creates the permanent parts, then fills them: restyle() sets the colours and builds the
// navigation, and showTab() builds the first tab. Both use the widgets made above, so they stay at
// the end.
MainScreen::MainScreen(TabFactory factory, Options options, QWidget *parent)
    : QWidget(parent), m_factory(std::move(factory)), m_options(std::move(options))
{
    setObjectName(QStringLiteral("mainScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::StrongFocus);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("tabContent"));
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);

    m_sideBar = new QFrame(this);
    m_sideBar->setObjectName(QStringLiteral("sideBar"));
    m_sideBar->setAttribute(Qt::WA_StyledBackground, true);
    auto *sideCol = new QVBoxLayout(m_sideBar);
    sideCol->setContentsMargins(0, 0, 0, 0);
    sideCol->setSpacing(0);
    m_sideHeader = new QWidget(m_sideBar);
    m_sideHeader->setObjectName(QStringLiteral("sideBarHeader"));
    sideCol->addWidget(m_sideHeader);
    auto *itemsHolder = new QWidget(m_sideBar);
    m_sideItems = new QVBoxLayout(itemsHolder);
    m_sideItems->setContentsMargins(12, 8, 12, 8);
    m_sideItems->setSpacing(6);
    sideCol->addWidget(itemsHolder);
    sideCol->addStretch(1);

    m_bottomBar = new GlassContainer(nullptr, this);
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    m_bottomBar->setCornerRadius(0);
    m_bottomBar->setBlur(35);
    auto *bottomHolder = new QWidget(m_bottomBar);
    m_bottomItems = new QHBoxLayout(bottomHolder);
    m_bottomItems->setContentsMargins(8, 6, 8, 6);
    m_bottomItems->setSpacing(4);
    m_bottomBar->setContent(bottomHolder);

    m_floatingButton = new QToolButton(this);
    m_floatingButton->setObjectName(QStringLiteral("showSidebarButton"));
    m_floatingButton->setToolTip(QStringLiteral("Show Sidebar"));
    // The button has no clicked handler; eventFilter() tells a click from a vertical drag by
    // itself.
    m_floatingButton->installEventFilter(this);
    m_floatingButton->hide();

    m_sideAnimation = new QVariantAnimation(this);
    m_sideAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step stores the width in between and lays out the window again, so the tab
    // grows or shrinks along with the bar.
    connect(m_sideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_sideWidth = v.toDouble();
        relayout();
    });

    // Parented to this screen, which therefore deletes it.
    new GlobalBackButtonHandler(this, [this] { handleBackButton(); });
    connect(&ThemeNotifier::instance(), &ThemeNotifier::themeApplied, this, &MainScreen::restyle);

    restyle();
    showTab();
}

MainScreen::~MainScreen() = default;

bool MainScreen::isSideBarLayout() const
{
    return !ScreenUtils::isMobile(width());
}

// The width the bar should settle at; m_sideWidth holds the width it has at the moment, which
// differs while the animation runs.
int MainScreen::targetSideBarWidth() const
{
    if (!m_sideBarVisible)
        return 0;
    return ScreenUtils::isDesktop(width()) ? 240 : 200;
}

// A negative m_sideWidth marks a width not set yet and counts as 0 here.
int MainScreen::sideBarWidth() const
{
    return isSideBarLayout() ? qRound(qMax(0.0, m_sideWidth)) : 0;
}

int MainScreen::floatingButtonSize() const
{
    return ScreenUtils::isDesktop(width()) ? 40 : 36;
}

// The way a tab screen asks for another tab. Unlike a tap on the navigation, the switch waits for
// the haptic call to complete. The ids are taken by value, so they survive that wait.
// onTabChanged(2, 7, nullopt) shows Orders with table 7 and no order.
QCoro::Task<void> MainScreen::onTabChanged(int index, std::optional<int> tableId, std::optional<int> orderId)
{
    log::plain(QStringLiteral("🔍 MainScreen.onTabChanged: index=%1, tableId=%2, orderId=%3")
                   .arg(index)
                   .arg(idText(tableId), idText(orderId)));
    // The screen may be destroyed while the coroutine is suspended, so it is checked again before
    // any member is touched.
    QPointer<MainScreen> self(this);
    co_await HapticsService::instance().navigationTap();
    if (!self)
        co_return;
    // The ids are stored before setSelected(), because showTab() reads them from there. For
    // another index they are dropped, so a later plain visit to Orders starts without a filter.
    if (index == 2) {
        m_ordersTableId = tableId;
        m_ordersOrderId = orderId;
        log::plain(QStringLiteral("🔍 MainScreen.onTabChanged: Stored _ordersTableId=%1, _ordersOrderId=%2")
                       .arg(idText(tableId), idText(orderId)));
    } else {
        m_ordersTableId.reset();
        m_ordersOrderId.reset();
        log::plain(QStringLiteral("🔍 MainScreen.onTabChanged: Cleared order filters (navigating away from orders)"));
    }
    setSelected(index);
}

// Opens the Menu tab for a given table and order. The ids must be in place before setSelected(),
// which builds the tab from them.
void MainScreen::navigateToMenuWithOrder(std::optional<int> tableId, std::optional<int> orderId)
{
    m_menuTableId = tableId;
    m_menuOrderId = orderId;
    m_ordersTableId.reset();
    m_ordersOrderId.reset();
    setSelected(1);
}

void MainScreen::clearMenuContext()
{
    // While Menu is selected the ids are in use: clearing them would make the next showTab()
    // rebuild the tab without its order.
    if (m_selected != 1) {
        m_menuTableId.reset();
        m_menuOrderId.reset();
    }
}

// Handles a tap on either bar. Tapping Orders or Menu leaves that tab's own ids as they are, so
// tapping the tab already shown keeps its screen.
void MainScreen::selectFromNavigation(int index)
{
    HapticsService::fire(&HapticsService::navigationTap);
    // Set ahead of setSelected() because clearMenuContext() looks at it. On going from Menu to
    // Tables it would otherwise still read 1 and keep the menu's ids.
    m_selected = index;
    if (index != 2) {
        m_ordersTableId.reset();
        m_ordersOrderId.reset();
    }
    if (index != 1)
        clearMenuContext();
    setSelected(index);
}

// From any other tab, back leads to the Dashboard; only there does it ask about leaving the app.
void MainScreen::handleBackButton()
{
    HapticsService::fire(&HapticsService::navigationTap);
    if (m_selected != 0) {
        m_ordersTableId.reset();
        m_ordersOrderId.reset();
        setSelected(0);
        return;
    }
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Exit App");
    spec.text = QStringLiteral("Are you sure you want to exit the app?");
    spec.buttons = {{QStringLiteral("Cancel"), QStringLiteral("cancel"), std::nullopt, false},
                    {QStringLiteral("Exit"), QStringLiteral("exit"), QColor::fromRgba(0xFFE74C3C), false}};
    QPointer<MainScreen> self(this);
    // The answer arrives later, when the screen may be gone. Anything but "exit" leaves the app
    // running.
    AppDialog::show(this, spec, [self](const QVariant &result) {
        if (!self || result.toString() != QLatin1String("exit"))
            return;
        // A supplied exit function replaces the default closing entirely.
        if (self->m_options.exitApplication) {
            self->m_options.exitApplication();
            return;
        }
        if (QWidget *w = self->window())
            w->close();
        // Queued, so that the application quits from the event loop after this callback has
        // returned.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
}

// The common end of the tab changes. The index is clamped, so -1 gives 0 and 9 gives 4. The signal
// is emitted even when the index stays the same.
void MainScreen::setSelected(int index)
{
    m_selected = qBound(0, index, 4);
    showTab();
    buildNavigation();
    emit selectedIndexChanged(m_selected);
}

// Makes the content match m_selected and the stored ids. A change of id alone, such as Orders
// going from table 7 to table 8, also builds a new screen.
void MainScreen::showTab()
{
    TabArgs args;
    args.index = m_selected;
    // Only Menu and Orders receive ids; for the other tabs they stay empty, so stored ids never
    // cause those to be rebuilt.
    if (m_selected == 1) {
        args.tableId = m_menuTableId;
        args.orderId = m_menuOrderId;
    } else if (m_selected == 2) {
        args.tableId = m_ordersTableId;
        args.orderId = m_ordersOrderId;
    }
    log::plain(QStringLiteral("🔍 MainScreen._screens getter: Creating OrdersScreen with tableId=%1, orderId=%2")
                   .arg(idText(m_ordersTableId), idText(m_ordersOrderId)));
    // Rebuilding the same tab with the same arguments keeps its screen (and
    // whatever the user was doing on it).
    if (m_tabScreen && m_builtIndex == args.index && m_builtArgs.tableId == args.tableId
        && m_builtArgs.orderId == args.orderId)
        return;
    // The callbacks are kept by the tab screens, so they hold a guarded pointer and do nothing
    // once this screen is gone.
    QPointer<MainScreen> self(this);
    args.onTabChanged = [self](int i, std::optional<int> t, std::optional<int> o) {
        if (self) {
            // Letting go of the task does not cancel it: the coroutine runs on to its end by
            // itself.
            auto task = self->onTabChanged(i, t, o);
            Q_UNUSED(task);
        }
    };
    args.navigateToMenuWithOrder = [self](std::optional<int> t, std::optional<int> o) {
        if (self)
            self->navigateToMenuWithOrder(t, o);
    };
    if (m_tabScreen) {
        // The request to switch may come from the old screen's own code, so it is hidden now and
        // deleted only after control is back in the event loop.
        m_tabScreen->hide();
        m_tabScreen->deleteLater();
    }
    // Without a factory, or when it returns null, a blank widget takes the place, so the content
    // area still holds a screen.
    QWidget *screen = m_factory ? m_factory(args) : nullptr;
    if (!screen)
        screen = new QWidget;
    m_content->layout()->addWidget(screen);
    screen->show();
    m_tabScreen = screen;
    // Remembered for the comparison above at the next call. The build counter goes up only when a
    // screen was really replaced.
    m_builtIndex = args.index;
    m_builtArgs = args;
    ++m_tabBuilds;
    m_floatingButton->raise();
    m_bottomBar->raise();
}

void MainScreen::setSideBarVisible(bool visible)
{
    if (visible == m_sideBarVisible)
        return;
    HapticsService::fire(&HapticsService::navigationTap);
    m_sideBarVisible = visible;
    // Rebuilt before the animation starts: the header and items are created when showing and
    // removed when hiding, so a closing bar slides away empty.
    buildNavigation();
    animateSideBar();
}

// Moves the button by dy and keeps it within the window: with a height of 800 and a 40 pixel
// button, 750 plus 30 ends at 760. In a window lower than the button the limit is 0.
void MainScreen::dragFloatingButton(int dy)
{
    const int maxOffset = qMax(0, height() - floatingButtonSize());
    m_floatingOffset = qBound(0, m_floatingOffset + dy, maxOffset);
    relayout();
}

void MainScreen::animateSideBar()
{
    const double target = targetSideBarWidth();
    m_sideAnimation->stop();
    const int ms = Animations::duration(200);
    // Jumps straight to the target when animations have no duration, when no width was set yet or
    // when nobody can see the change.
    if (ms == 0 || m_sideWidth < 0 || !isVisible()) {
        m_sideWidth = target;
        relayout();
        return;
    }
    m_sideAnimation->setDuration(ms);
    // Starts from the present width, not from a fixed end: a bar reopened while closing at 120
    // grows from 120 to 240 without a jump.
    m_sideAnimation->setStartValue(m_sideWidth);
    m_sideAnimation->setEndValue(target);
    m_sideAnimation->start();
}

void MainScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Messages are shown above the bottom tab bar, never over its tabs.
    if (SnackBarHost *bars = SnackBarHost::of(this))
        bars->keepClear(m_bottomBar);
}

void MainScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout class is 2 for desktop, 1 for tablet and 0 for anything narrower. Icon, font and
    // bar sizes are chosen when the navigation is built, so it is rebuilt when the class changes
    // and not for every pixel of resizing.
    const int cls = ScreenUtils::isDesktop(width()) ? 2 : ScreenUtils::isTablet(width()) ? 1 : 0;
    if (cls != m_layoutClass) {
        m_layoutClass = cls;
        buildNavigation();
        // A running animation aims at the old class's width, for instance 240 where 200 is now
        // right, so it is stopped and the new width taken directly. The relayout() inside
        // buildNavigation() still used the old one; the call below corrects that.
        m_sideAnimation->stop();
        m_sideWidth = targetSideBarWidth();
    }
    relayout();
}

// Places the top-level parts by hand, since this widget has no layout. It has to run after a
// change of size, side bar width, button offset or navigation items.
void MainScreen::relayout()
{
    const int w = width();
    const int h = height();
    if (isSideBarLayout()) {
        const int side = sideBarWidth();
        // A closing bar stays visible through the animation and disappears when its width reaches
        // 0.
        m_sideBar->setVisible(side > 0);
        m_sideBar->setGeometry(0, 0, side, h);
        const int s = floatingButtonSize();
        // While the side bar is hidden its floating button keeps a strip of
        // its own, so it never covers the tab's heading.
        const int gutter = m_sideBarVisible ? 0 : 8 + s + 8;
        // With the bar closing at 120 and a 40 pixel button, the gutter is 8 + 40 + 8 = 56, so the
        // tab starts at 176 and takes the rest of the width.
        m_content->setGeometry(side + gutter, 0, w - side - gutter, h);
        m_bottomBar->hide();
        m_floatingButton->setVisible(!m_sideBarVisible);
        // Clamped again because the window may have become lower since the button was dragged.
        m_floatingOffset = qBound(0, m_floatingOffset, qMax(0, h - s));
        m_floatingButton->setGeometry(8, m_floatingOffset, s, s);
        m_floatingButton->raise();
    } else {
        m_sideBar->hide();
        m_floatingButton->hide();
        m_bottomBar->setVisible(!m_keyboardVisible);
        // With a window 800 high and a bar of 60, the tab gets 740 and the bar starts at 740.
        // While the keyboard is shown the tab takes the full height.
        const int barHeight = m_bottomBar->sizeHint().height();
        // The tab ends where the bar begins: nothing of it (a button, the end
        // of a list) is ever hidden under the bar.
        m_content->setGeometry(0, 0, w, m_keyboardVisible ? h : h - barHeight);
        m_bottomBar->setGeometry(0, h - barHeight, w, barHeight);
        m_bottomBar->raise();
    }
}

// Runs at construction and whenever a theme is applied. Navigation items take their colours when
// they are created, so they have to be rebuilt at the end.
void MainScreen::restyle()
{
    const Brightness b = AppTheme::brightness();
    setStyleSheet(QStringLiteral("QWidget#mainScreen { background: %1; }").arg(cssColor(AppColors::getBackgroundColor(b))));
    m_sideBar->setStyleSheet(QStringLiteral("QFrame#sideBar { background: %1; border: none; border-right: 1px solid %2; }")
                                 .arg(cssColor(AppColors::getSurfaceColor(b)), cssColor(AppColors::getGlassBorderColor(b))));
    const int s = floatingButtonSize();
    m_floatingButton->setText(QString(QChar(AppIcons::chevronRight)));
    // The glyph takes 60 percent of the button: 24 pixels for 40, and 21.6 rounded to 22 for 36.
    m_floatingButton->setFont(AppIcons::font(qRound(s * 0.6)));
    m_floatingButton->setStyleSheet(
        QStringLiteral("QToolButton#showSidebarButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; }")
            .arg(cssColor(AppColors::getSurfaceColor(b)), cssColor(AppColors::primary()), cssColor(AppColors::getGlassBorderColor(b))));
    buildNavigation();
}

// Builds one item for its present state; it is never updated, as a new selection or theme rebuilds
// the items. It is returned without a parent, and the caller must add it to a layout and show it.
QWidget *MainScreen::makeNavItem(const NavigationItem &item, bool sideBar)
{
    const Brightness b = AppTheme::brightness();
    const bool selected = item.index == m_selected;
    const QColor primary = AppColors::primary();
    const QColor tint = AppColors::withOpacity(primary, 0.12);
    QPointer<MainScreen> self(this);
    const int index = item.index;
    auto *frame = new NavItem([self, index] {
        if (self)
            self->selectFromNavigation(index);
    }, nullptr);
    // The name is used as a selector in the style sheet below, which keeps the border off the
    // labels inside. The item's label is part of it, so it must stay a single word of characters
    // that a selector accepts.
    frame->setObjectName(QStringLiteral("navItem_") + item.label);
    frame->setProperty("selected", selected);
    // An unselected item has a transparent border of the same width, so selecting it does not
    // shift its contents.
    frame->setStyleSheet(selected ? QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                                        .arg(frame->objectName(), cssColor(tint), cssColor(AppColors::withOpacity(primary, 0.6)))
                                  : QStringLiteral("QFrame#%1 { background: transparent; border: 1px solid transparent; border-radius: 10px; }")
                                        .arg(frame->objectName()));
    const QColor iconColor = selected ? primary : AppColors::getTextSecondaryColor(b);
    if (sideBar) {
        const bool desktop = ScreenUtils::isDesktop(width());
        auto *row = new QHBoxLayout(frame);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        row->addWidget(AppIcons::label(item.icon, desktop ? 24 : 22, iconColor, frame));
        auto *label = new QLabel(item.label, frame);
        label->setObjectName(QStringLiteral("navLabel"));
        QFont f(QStringLiteral("Inter"));
        f.setPixelSize(desktop ? 16 : 14);
        f.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        label->setFont(f);
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                 .arg(cssColor(selected ? primary : AppColors::getTextPrimaryColor(b))));
        // The stretch gives the text the spare width and so pushes the dot to the right edge.
        row->addWidget(label, 1);
        if (selected)
            row->addWidget(new Dot(primary, frame));
    } else {
        auto *col = new QVBoxLayout(frame);
        col->setContentsMargins(4, 6, 4, 6);
        col->setSpacing(2);
        const int iconSize = qRound(AppIconSizes::navIconSize(width()));
        col->addWidget(AppIcons::label(item.icon, iconSize, iconColor, frame), 0, Qt::AlignHCenter);
        auto *label = new QLabel(item.label, frame);
        label->setObjectName(QStringLiteral("navLabel"));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(AppFonts::overline().withWeight(600).font());
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                 .arg(cssColor(selected ? primary : AppColors::getTextSecondaryColor(b))));
        col->addWidget(label);
    }
    return frame;
}

// Discards and recreates the side bar header and the items of both bars, including the bar not on
// screen, so that either can be shown by relayout() alone.
void MainScreen::buildNavigation()
{
    // Side-bar header: logo and the hide button (empty while hidden).
    if (QLayout *old = m_sideHeader->layout()) {
        clearLayout(old);
        // A widget accepts a new layout only when it has none, so the old one is deleted at once
        // and not later.
        delete old;
    }
    auto *header = new QHBoxLayout(m_sideHeader);
    header->setContentsMargins(16, 16, 8, 12);
    if (m_sideBarVisible) {
        const bool desktop = ScreenUtils::isDesktop(width());
        const int logoHeight = desktop ? 40 : 36;
        // Asked again on each rebuild, so a changed logo address is picked up then.
        const QString url = m_options.logoUrl ? m_options.logoUrl() : QString();
        auto *logo = new NetworkImage(m_sideHeader);
        logo->setObjectName(QStringLiteral("sideBarLogo"));
        logo->setFixedHeight(logoHeight);
        logo->setMinimumWidth(0);
        logo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Draws the built-in logo at its own size, or smaller when the space is too narrow. It
        // captures the height by value because the logo widget calls it long after this method has
        // returned.
        auto builtIn = [logoHeight](QPainter &p, const QRect &r) {
            const QPixmap pm = AppLogo::tile(logoHeight, 2.0);
            // Fit the width left beside the hide button, keeping the proportions.
            const QSizeF logical = QSizeF(pm.size()) / pm.devicePixelRatio();
            // A logo of 120 by 40 in a space of 90 by 40 becomes 90 by 30 and is drawn 5 pixels
            // down, which centres it vertically.
            const QSizeF fitted = logical.width() > r.width() ? logical.scaled(r.size(), Qt::KeepAspectRatio) : logical;
            p.drawPixmap(QRectF(QPointF(r.left(), r.top() + (r.height() - fitted.height()) / 2), fitted), pm,
                         QRectF(QPointF(0, 0), QSizeF(pm.size())));
        };
        // The same drawing serves while loading and after an error. Both painters are set before
        // the address, so they are in place when loading begins.
        logo->setPlaceholderPainter(builtIn);
        logo->setErrorPainter(builtIn);
        logo->setUrl(url);
        header->addWidget(logo, 1);
        auto *hide = new QToolButton(m_sideHeader);
        hide->setObjectName(QStringLiteral("hideSidebarButton"));
        hide->setToolTip(QStringLiteral("Hide Sidebar"));
        hide->setText(QString(QChar(AppIcons::chevronLeft)));
        hide->setFont(AppIcons::font(22));
        QPointer<MainScreen> self(this);
        // This click leads back into buildNavigation(), which removes the button itself; its
        // deferred deletion lets the handler finish first.
        connect(hide, &QToolButton::clicked, this, [self] {
            if (self)
                self->setSideBarVisible(false);
        });
        header->addWidget(hide, 0, Qt::AlignRight | Qt::AlignVCenter);
    }

    clearLayout(m_sideItems);
    clearLayout(m_bottomItems);
    // The new items are shown at once: a layout on screen would show them only
    // on a later turn of the event loop, and until then they count for
    // nothing in the bottom bar's size hint, which relayout() reads (the bar
    // would shrink to its margins and stay so after a restyle).
    if (m_sideBarVisible) {
        for (const NavigationItem &item : navigationItems()) {
            QWidget *navItem = makeNavItem(item, true);
            m_sideItems->addWidget(navItem);
            navItem->show();
        }
    }
    for (const NavigationItem &item : navigationItems()) {
        QWidget *navItem = makeNavItem(item, false);
        // Equal stretch shares the bar's width evenly among the items.
        m_bottomItems->addWidget(navItem, 1);
        navItem->show();
    }
    // The bar's height follows from its items, so positions are computed only after these exist.
    relayout();
}

// Turns presses on the floating button into either a drag or a click. Left-button events are
// consumed, so the button's own click handling never sees them.
bool MainScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_floatingButton) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton) {
                m_dragging = true;
                m_dragMoved = false;
                // Global coordinates are used because the button moves along with the pointer,
                // which would shift local ones during the drag.
                m_dragStartY = qRound(me->globalPosition().y());
                m_dragStartOffset = m_floatingOffset;
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_dragging) {
                auto *me = static_cast<QMouseEvent *>(event);
                const int dy = qRound(me->globalPosition().y()) - m_dragStartY;
                // Up to 3 pixels of wobble still count as a click. Once exceeded, the gesture
                // remains a drag even if the pointer returns to where it began.
                if (qAbs(dy) > 3)
                    m_dragMoved = true;
                // dy is the whole distance since the press, so it is applied to the offset at the
                // press. Moves reporting 5 and then 8 give 8 in total, not 13.
                m_floatingOffset = m_dragStartOffset;
                dragFloatingButton(dy);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_dragging) {
                m_dragging = false;
                // A press that never became a drag opens the side bar; after a drag the button
                // just stays where it was left.
                if (!m_dragMoved)
                    setSideBarVisible(true);
                return true;
            }
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quorvel
