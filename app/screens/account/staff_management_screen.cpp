/*
 * Puts the page bar with its Refresh and Add buttons above the staff list and adds the keyboard
 * shortcuts. It holds no staff data: buttons and shortcuts forward to the StaffManagementWidget in
 * the body, which starts its first load while it is being constructed.
 */
#include "app/screens/account/staff_management_screen.h"

#include "app/screens/account/account_ui.h"
#include "app/screens/account/staff_management_widget.h"
#include "app/theme/app_colors.h"
#include "app/theme/theme_follow.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorvel {

// Reads the user id once, at construction, and delegates; the other constructor takes the id from
// its caller.
StaffManagementScreen::StaffManagementScreen(QWidget *parent)
    : StaffManagementScreen(StorageManager::instance().getUserId(), parent)
{
}

StaffManagementScreen::StaffManagementScreen(std::optional<int64_t> selfId, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StaffManagementScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Pops only while this screen is on top. Without that check a late click or key press could
    // remove a different screen. The lambda is shared by the bar and the back shortcuts.
    auto goBack = [this] {
        if (Navigator *nav = Navigator::of(this); nav && nav->top() == this)
            nav->pop();
    };
    account_ui::PageBar bar = account_ui::pageBar(this, QStringLiteral("Staff Management"), goBack);
    QPushButton *refresh = account_ui::iconButton(bar.bar, char16_t(0xe5d5), ThemeTextRole::Secondary,
                                                  QStringLiteral("Refresh"), 22);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    QPushButton *add = account_ui::iconButton(bar.bar, char16_t(0xe7fe), AppColors::primary(),
                                              QStringLiteral("Add Staff Member"), 24);
    add->setObjectName(QStringLiteral("addStaffButton"));
    bar.actions->addWidget(refresh);
    bar.actions->addWidget(add);
    col->addWidget(bar.bar);
    m_body = new StaffManagementWidget(selfId, this);
    col->addWidget(m_body, 1);
    // The handlers hold the body weakly, so one that runs after the body is destroyed does
    // nothing.
    QPointer<StaffManagementWidget> body(m_body);
    connect(add, &QPushButton::clicked, this, [body] {
        if (body)
            body->showAddStaffDialog();
    });
    connect(refresh, &QPushButton::clicked, this, [body] {
        // Passing true asks for a new request even when a list is already loaded.
        if (body)
            body->loadStaffMembers(true);
    });
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    // Limits the key to when the focus is on this screen or inside it, so other screens in the
    // same window keep their own refresh key.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [body] {
        if (body)
            body->loadStaffMembers(true);
    });
    // The dedicated Back key and Alt+Left both go through goBack and its check for the top screen.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Back), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, goBack);
    }
}

}  // namespace quorvel
