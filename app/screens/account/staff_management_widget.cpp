/*
 * Shows the staff list with a search box and keeps it in step with the back end. m_staff is the
 * cached list; loading, adding, updating and removing change it and then call rebuild(), which
 * makes the cards anew from the filtered cache and picks the visible page. Changes made through
 * the add dialog or the actions sheet are applied to the cache directly, without another load.
 * Callbacks and coroutines reach the widget through a QPointer, since it may be gone when they
 * resume.
 */
#include "app/screens/account/staff_management_widget.h"

#include "app/api/failure_text.h"
#include "app/api/staff_service.h"
#include "app/models/json_read.h"
#include "app/screens/account/account_ui.h"
#include "app/screens/account/staff_actions_bottom_sheet.h"
#include "app/screens/account/add_staff_dialog.h"
#include "app/theme/app_colors.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/profile_avatar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvel {

namespace {
// Gives nullopt for a missing or inexact id, so callers must not let two unknown ids count as
// equal.
std::optional<int64_t> idOf(const Json &record)
{
    const Json *id = json_read::find(record, "id");
    return id ? json_read::exactInteger(*id) : std::nullopt;
}
}  // namespace

StaffManagementWidget::StaffManagementWidget(std::optional<int64_t> selfId, QWidget *parent)
    : QWidget(parent), m_selfId(selfId)
{
    setObjectName(QStringLiteral("staffManagementWidget"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 0);
    col->setSpacing(12);
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("staffSearch"));
    m_searchBox->setPlaceholderText(QStringLiteral("Search staff members..."));
    m_searchBox->addAction(QIcon(AppIcons::pixmap(char16_t(0xe8b6), 20, AppColors::getTextSecondaryColor())),
                           QLineEdit::LeadingPosition);
    m_searchBox->setMinimumHeight(40);
    // Typing filters the cached list only; no request is sent.
    connect(m_searchBox, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_search = t;
        rebuild();
    });
    col->addWidget(m_searchBox);

    m_stack = new QStackedWidget(this);
    // The order of the addWidget calls fixes the page numbers rebuild() relies on: 0 is loading, 1
    // the list, 2 the empty state.
    m_stack->addWidget(account_ui::loadingPage(m_stack));

    QScrollArea *scroll = account_ui::scrollArea(m_stack);
    auto *listHost = new QWidget(scroll);
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 12);
    m_list->setSpacing(8);
    scroll->setWidget(listHost);
    m_stack->addWidget(scroll);

    auto *empty = new QWidget(m_stack);
    empty->setObjectName(QStringLiteral("staffEmptyState"));
    auto *emptyCol = new QVBoxLayout(empty);
    emptyCol->addStretch(1);
    emptyCol->addWidget(AppIcons::label(char16_t(0xe7ef), 64, AppColors::getTextTertiaryColor(), empty), 0,
                        Qt::AlignCenter);
    emptyCol->addWidget(account_ui::textLabel(empty, QStringLiteral("No staff members found"), 17,
                                              ThemeTextRole::Primary, true),
                        0, Qt::AlignCenter);
    emptyCol->addWidget(account_ui::textLabel(empty, QStringLiteral("Press Refresh or add your first staff member"),
                                              13, ThemeTextRole::Secondary),
                        0, Qt::AlignCenter);
    auto *refresh = new QPushButton(QStringLiteral("Refresh"), empty);
    refresh->setObjectName(QStringLiteral("emptyRefreshButton"));
    refresh->setProperty("kind", QStringLiteral("text"));
    connect(refresh, &QPushButton::clicked, this, [this] { loadStaffMembers(true); });
    emptyCol->addWidget(refresh, 0, Qt::AlignCenter);
    emptyCol->addStretch(1);
    m_stack->addWidget(empty);
    col->addWidget(m_stack, 1);

    // Needs m_list and m_stack, so it comes after both are built.
    rebuild();
    loadStaffMembers();
}

// Fetches the list and replaces the cache. Each call takes a new generation number, and only the
// newest one may store its answer or end the loading state. With two quick refreshes numbered 1
// and 2, an answer to 1 that arrives last finds m_loadGeneration at 2 and is dropped.
QCoro::Task<void> StaffManagementWidget::loadStaffMembers(bool forceRefresh)
{
    // The cached list is reused only if it has entries; an empty one is fetched again even without
    // forceRefresh.
    if (m_loadedOnce && !forceRefresh && !m_staff.empty())
        co_return;
    QPointer<StaffManagementWidget> self(this);
    const int generation = ++m_loadGeneration;
    m_loading = true;
    // Switches to the loading page before the request suspends this coroutine.
    rebuild();
    try {
        Json answer = co_await StaffService().getStaff();
        if (!self)
            co_return;
        if (generation == m_loadGeneration) {
            // The old entries go only once an answer is here, so a failed refresh leaves the
            // previous list in place.
            m_staff.clear();
            // An answer that is not an array gives an empty list. Elements that are not objects
            // are skipped, because the cards and the filter read members by key.
            if (answer.is_array()) {
                for (const Json &member : answer) {
                    if (member.is_object())
                        m_staff.push_back(member);
                }
            }
            m_loadedOnce = true;
        }
    } catch (...) {
        if (self)
            account_ui::showError(this, QStringLiteral("Failed to load staff members: ")
                                            + failure_text::textOf(std::current_exception()));
    }
    // Must come before m_loadGeneration is read, as the widget may have been destroyed during the
    // request.
    if (!self)
        co_return;
    // An older call leaves m_loading set, so the loading page stays until the newest request has
    // finished.
    if (generation == m_loadGeneration)
        m_loading = false;
    rebuild();
}

std::vector<Json> StaffManagementWidget::filteredStaffMembers() const
{
    std::vector<Json> result;
    // Names are compared in lower case on both sides, the phone number exactly as typed. Searching
    // "LI" finds the first name "Alice" through "li", and "+12" is looked for unchanged in the
    // number. First and last name are tested separately.
    const QString lower = m_search.toLower();
    for (const Json &member : m_staff) {
        const QString first = account_ui::valueText(member, "first_name").value_or(QString()).toLower();
        const QString last = account_ui::valueText(member, "last_name").value_or(QString()).toLower();
        const QString phone = account_ui::valueText(member, "phone_number").value_or(QString());
        if (m_search.isEmpty() || first.contains(lower) || last.contains(lower) || phone.contains(m_search))
            result.push_back(member);
    }
    return result;
}

QString StaffManagementWidget::fullName(const Json &record)
{
    return account_ui::fullName(record);
}

void StaffManagementWidget::setSearchText(const QString &text)
{
    // Goes through the line edit so that its textChanged handler updates m_search and rebuilds.
    // Setting the text it already has emits no signal and does nothing.
    m_searchBox->setText(text);
}

void StaffManagementWidget::showAddStaffDialog()
{
    QPointer<StaffManagementWidget> self(this);
    AddStaffDialog::open(this, [self](const Json &staff) {
        // A null or other non-object answer adds no entry.
        if (!self || !staff.is_object())
            return;
        // The new member goes to the top of the cache. An active search still applies, so its card
        // appears only if it matches.
        self->m_staff.insert(self->m_staff.begin(), staff);
        self->rebuild();
    });
}

void StaffManagementWidget::showStaffActions(const Json &record)
{
    QPointer<StaffManagementWidget> self(this);
    const std::optional<int64_t> id = idOf(record);
    // Both ids must be known to count as the user's own record; if either is missing, the sheet is
    // shown with its full set of rows.
    const bool isSelf = id && m_selfId && *id == *m_selfId;
    StaffActionsBottomSheet::show(
        this, record, isSelf,
        [self](const Json &updated) {
            if (self)
                self->updateStaffInCache(updated);
        },
        [self](int64_t removed) {
            if (self)
                self->removeStaffFromCache(removed);
        });
}

void StaffManagementWidget::updateStaffInCache(const Json &record)
{
    const std::optional<int64_t> id = idOf(record);
    for (Json &member : m_staff) {
        // Without the check of id, two missing ids would compare equal and the first member
        // lacking one would be overwritten.
        if (id && idOf(member) == id) {
            member = record;
            break;
        }
    }
    rebuild();
}

void StaffManagementWidget::removeStaffFromCache(int64_t id)
{
    // A member without an id never equals the given number, so it stays in the list.
    std::erase_if(m_staff, [id](const Json &member) { return idOf(member) == id; });
    rebuild();
}

void StaffManagementWidget::rebuild()
{
    // Deleting a layout item does not delete its widget, so the two are released separately.
    // deleteLater waits for the event loop, which keeps a card alive while a signal from its own
    // button is still being handled. The trailing stretch has no widget and is just an item.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const std::vector<Json> shown = filteredStaffMembers();
    for (const Json &member : shown)
        m_list->addWidget(buildStaffCard(member, m_list->parentWidget()));
    // The loop above removed the stretch too. It is added again so that a few cards stay at the
    // top instead of spreading over the height.
    m_list->addStretch(1);
    // Loading wins over the content. A search without a match shows the same empty page as a list
    // without members.
    m_stack->setCurrentIndex(m_loading ? 0 : (shown.empty() ? 2 : 1));
}

QWidget *StaffManagementWidget::buildStaffCard(const Json &record, QWidget *parent)
{
    QFrame *card = account_ui::card(parent);
    // The id is exposed as a property of the card, with -1 standing for a record that has none.
    card->setProperty("staffId", QVariant::fromValue<qlonglong>(idOf(record).value_or(-1)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 8, 10);
    row->addWidget(new ProfileAvatar(account_ui::valueText(record, "profile_picture").value_or(QString()),
                                     account_ui::valueText(record, "first_name").value_or(QString()),
                                     account_ui::valueText(record, "last_name").value_or(QString()), 40, false, card));
    auto *texts = new QVBoxLayout;
    QLabel *name = account_ui::textLabel(card, fullName(record), 15, ThemeTextRole::Primary, true);
    name->setObjectName(QStringLiteral("staffName"));
    texts->addWidget(name);
    texts->addWidget(account_ui::textLabel(card, account_ui::valueText(record, "phone_number")
                                                     .value_or(QStringLiteral("No phone number")),
                                           13, ThemeTextRole::Secondary));
    auto *chips = new QHBoxLayout;
    const account_ui::RoleLook role = account_ui::roleLook(json_read::find(record, "role"));
    QLabel *roleChip = account_ui::chip(card, role.word, role.color);
    roleChip->setObjectName(QStringLiteral("roleChip"));
    chips->addWidget(roleChip);
    const Json *active = json_read::find(record, "is_active");
    // The same reading as in the actions sheet, where a missing or non-boolean flag is inactive,
    // so an INACTIVE chip goes with the Activate row.
    const bool isActive = active && active->is_boolean() && active->get<bool>();
    QLabel *status = account_ui::chip(card, isActive ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"),
                                      isActive ? QColor(0x43, 0xA0, 0x47) : QColor(0xE5, 0x39, 0x35));
    status->setObjectName(QStringLiteral("statusChip"));
    chips->addWidget(status);
    chips->addStretch(1);
    texts->addLayout(chips);
    row->addLayout(texts, 1);
    QPushButton *more = account_ui::iconButton(card, char16_t(0xe5d4), ThemeTextRole::Secondary,
                                               QStringLiteral("More"), 22);
    more->setObjectName(QStringLiteral("moreButton"));
    // The reference points into a vector local to rebuild(), which is gone by the time of a click,
    // so the handler keeps its own copy.
    const Json copy = record;
    connect(more, &QPushButton::clicked, this, [this, copy] { showStaffActions(copy); });
    row->addWidget(more);
    return card;
}

}  // namespace quorvel
