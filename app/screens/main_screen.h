#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QFrame;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QVariantAnimation;

namespace quorvel {

class GlassContainer;
class NetworkImage;

// What a tab's screen is built with.
struct TabArgs {
    int index = 0;
    std::optional<int> tableId;  // Menu: hand-off table; Orders: table filter
    std::optional<int> orderId;  // Menu: order to continue; Orders: order to highlight
    std::function<void(int, std::optional<int>, std::optional<int>)> onTabChanged;
    std::function<void(std::optional<int>, std::optional<int>)> navigateToMenuWithOrder;
};

// One of the five navigation items.
struct NavigationItem {
    char16_t icon;
    QString label;
    int index;
};

// The signed-in shell: five tabs (Dashboard, Menu, Orders, Tables, Profile),
// a side bar on windows wider than 900 px and a floating bottom bar on
// narrower ones, the back rule, and the two hand-offs between tabs. Only the
// selected tab's screen exists; it is built anew when the selected tab (or
// what it is built with) changes, never on a mere restyle.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    using TabFactory = std::function<QWidget *(const TabArgs &)>;

    struct Options {
        // The organization logo address (empty: the built-in logo).
        std::function<QString()> logoUrl;
        // Closes the application (after "Exit" in the exit question).
        std::function<void()> exitApplication;
    };

    MainScreen(TabFactory factory, Options options, QWidget *parent = nullptr);
    ~MainScreen() override;

    static const QList<NavigationItem> &navigationItems();
    static QString tabScreenName(int index);

    QCoro::Task<void> onTabChanged(int index, std::optional<int> tableId = std::nullopt,
                                   std::optional<int> orderId = std::nullopt);
    void navigateToMenuWithOrder(std::optional<int> tableId, std::optional<int> orderId = std::nullopt);
    void clearMenuContext();
    // A tap on navigation item `index` (side bar or bottom bar).
    void selectFromNavigation(int index);
    // The back action: to the Dashboard, or the exit question on it.
    void handleBackButton();

    void setSideBarVisible(bool visible);
    // Moves the floating "show side bar" button by `dy`, kept inside the window.
    void dragFloatingButton(int dy);
    // Restyles navigation for a new theme or primary colour.
    void restyle();

    int selectedIndex() const { return m_selected; }
    std::optional<int> ordersTableId() const { return m_ordersTableId; }
    std::optional<int> ordersOrderId() const { return m_ordersOrderId; }
    std::optional<int> menuTableId() const { return m_menuTableId; }
    std::optional<int> menuOrderId() const { return m_menuOrderId; }
    bool isSideBarLayout() const;
    bool isSideBarVisible() const { return m_sideBarVisible; }
    int sideBarWidth() const;  // as laid out now
    int floatingButtonOffset() const { return m_floatingOffset; }
    int floatingButtonSize() const;
    QWidget *currentTabScreen() const { return m_tabScreen; }
    int tabBuildCount() const { return m_tabBuilds; }
    QFrame *sideBar() const { return m_sideBar; }
    GlassContainer *bottomBar() const { return m_bottomBar; }
    QToolButton *floatingButton() const { return m_floatingButton; }

signals:
    void selectedIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setSelected(int index);
    void showTab();
    void relayout();
    void buildNavigation();
    void animateSideBar();
    QWidget *makeNavItem(const NavigationItem &item, bool sideBar);
    int targetSideBarWidth() const;

    TabFactory m_factory;
    Options m_options;

    int m_selected = 0;
    bool m_keyboardVisible = false;
    bool m_sideBarVisible = true;
    int m_floatingOffset = 16;
    std::optional<int> m_ordersTableId;
    std::optional<int> m_ordersOrderId;
    std::optional<int> m_menuTableId;
    std::optional<int> m_menuOrderId;

    QWidget *m_content = nullptr;
    QPointer<QWidget> m_tabScreen;
    int m_builtIndex = -1;
    TabArgs m_builtArgs;
    int m_tabBuilds = 0;

    QFrame *m_sideBar = nullptr;
    QVBoxLayout *m_sideItems = nullptr;
    QWidget *m_sideHeader = nullptr;
    GlassContainer *m_bottomBar = nullptr;
    QHBoxLayout *m_bottomItems = nullptr;
    QToolButton *m_floatingButton = nullptr;
    QVariantAnimation *m_sideAnimation = nullptr;
    double m_sideWidth = -1;
    int m_layoutClass = -1;
    int m_dragStartY = 0;
    int m_dragStartOffset = 0;
    bool m_dragging = false;
    bool m_dragMoved = false;
};

}  // namespace quorvel
