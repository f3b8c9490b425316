#pragma once

#include "app/screens/dashboard/dashboard_startup_checks.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class AuthProvider;
class OrderProvider;
class StartupDialogs;
class TableProvider;
class ThemeProvider;

// The home tab: greeting, the owner's figures for today, shortcuts to the
// other tabs and screens, and a live table overview. After its first frame
// it starts the start-up checks and makes sure the table holder listens.
class DashboardV2 : public QWidget {
    Q_OBJECT
public:
    struct Context {
        TableProvider *tables = nullptr;
        OrderProvider *orders = nullptr;
        AuthProvider *auth = nullptr;
        ThemeProvider *theme = nullptr;
        std::function<bool()> isOwner;                    // the stored role when none
        std::function<void(int)> onTabChanged;            // no table, no order
        std::function<void(QWidget *)> push;              // the navigator when none
        std::optional<DashboardStartupChecks::Services> services;  // the platform's when none
    };

    explicit DashboardV2(Context context, QWidget *parent = nullptr);
    ~DashboardV2() override;

    // Texts as shown, for tests and screenshots.
    QString organizationText() const;
    QString greetingText() const;
    QString ordersText() const;
    QString revenueText() const;
    QStringList tableOverviewTexts() const;
    // Object names of the sections and action cards built for this role.
    QStringList visibleParts() const;
    // Presses the button or card of that object name.
    bool press(const QString &objectName);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildPerformance();
    QWidget *buildExpenses();
    QWidget *buildQuickActions(bool owner);
    QWidget *buildTableOverview();
    QWidget *buildNotifications();
    QWidget *actionCard(const QString &name, char16_t glyph, const QString &title, const QString &subtitle,
                        const QColor &color, std::function<void()> onTap, bool highlighted = false);
    void refreshHeader();
    void refreshPerformance();
    void refreshTables();
    void afterFirstFrame();
    void pushScreen(QWidget *screen);

    Context m_context;
    bool m_started = false;
    std::unique_ptr<StartupDialogs> m_dialogs;
    DashboardStartupChecks *m_checks = nullptr;

    QLabel *m_orgName = nullptr;
    QLabel *m_greeting = nullptr;
    QPushButton *m_themeButton = nullptr;
    QLabel *m_orders = nullptr;
    QLabel *m_revenue = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_available = nullptr;
    QLabel *m_occupied = nullptr;
    QWidget *m_page = nullptr;
};

}  // namespace quorvel
