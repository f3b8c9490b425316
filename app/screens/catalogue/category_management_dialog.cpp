/*
 * Lets the user add, rename, delete and reorder menu categories in a modal dialog. The provider
 * holds the shared list; m_working is the dialog's own copy, whose order can differ until Save
 * Order sends it. Add, rename and delete follow one path: call the back end, patch the provider,
 * refill m_working from it, show a message. rebuild() draws the rows anew on each provider change,
 * so row widgets and pointers to them last only until the next rebuild. The coroutines check a
 * QPointer after waiting, because the dialog can be closed meanwhile.
 */
#include "app/screens/catalogue/category_management_dialog.h"

#include "app/api/failure_text.h"
#include "app/api/menu_service.h"
#include "app/models/json_read.h"
#include "app/models/menu_category.h"
#include "app/providers/menu_provider.h"
#include "app/theme/app_colors.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"
#include "app/utils/field_limits.h"
#include "app/widgets/text_limit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

constexpr char16_t kCategory = 0xe574;
constexpr char16_t kAdd = 0xe145;
constexpr char16_t kDragHandle = 0xe25d;
constexpr char16_t kEdit = 0xe3c9;
constexpr char16_t kDelete = 0xe872;
constexpr char16_t kSave = 0xe161;

// Empties a layout. The widgets may be the sender of the signal being
// handled, so they leave the tree now and are deleted afterwards.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        if (QLayout *inner = item->layout()) {
            clearLayout(inner);
            delete inner;  // the item is the layout itself
            continue;
        }
        delete item;
    }
}

// Shared by the local name checks and mapError(), so a clash reads the same whether it is found
// here or by the back end.
const QString kDuplicate = QStringLiteral("A category with this name already exists. Please choose a different name.");

// A category without a readable id counts as id 0 here.
int64_t idOf(const Json &c) { return menu_category::idOf(c).value_or(0); }
using menu_category::nameOf;
using menu_category::orderOf;

QPushButton *iconButton(char16_t glyph, const ThemeColor &color, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setProperty("kind", QStringLiteral("text"));
    applyThemeColor(b, QStringLiteral("icon"), color, [=](const QColor &c) { b->setIcon(QIcon(AppIcons::pixmap(glyph, 18, c))); });
    b->setFixedSize(34, 34);
    return b;
}

}  // namespace

CategoryManagementDialog::CategoryManagementDialog(MenuProvider &menu, QWidget *parent)
    : QFrame(parent)
    , m_menu(menu)
{
    setObjectName(QStringLiteral("categoryManagementDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(this, [=] { return QStringLiteral("QFrame#categoryManagementDialog { background: %1; border-radius: 16px; }")
                      .arg(AppColors::getSurfaceColor().name()); });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *title = new QWidget(this);
    auto *trow = new QHBoxLayout(title);
    trow->setContentsMargins(16, 12, 8, 8);
    trow->addWidget(AppIcons::label(kCategory, 22, AppColors::primary(), title));
    auto *heading = new QLabel(QStringLiteral("Manage Categories"), title);
    QFont hf = heading->font();
    hf.setPixelSize(17);
    hf.setBold(true);
    heading->setFont(hf);
    trow->addWidget(heading, 1);
    auto *close = iconButton(AppIcons::close, ThemeTextRole::Primary, QStringLiteral("closeButton"), title);
    connect(close, &QPushButton::clicked, this, &CategoryManagementDialog::closeRequested);
    trow->addWidget(close);
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    scroll->setWidget(body);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(16, 4, 16, 16);
    auto *addTitle = new QLabel(QStringLiteral("Add New Category"), body);
    addTitle->setProperty("role", QStringLiteral("sectionTitle"));
    col->addWidget(addTitle);
    auto *addRow = new QHBoxLayout;
    m_newName = new QLineEdit(body);
    m_newName->setObjectName(QStringLiteral("newCategoryField"));
    TextLimit::apply(m_newName, FieldLimits::forKey("category_name"));
    m_newName->setPlaceholderText(QStringLiteral("Enter category name"));
    m_newName->setMinimumHeight(40);
    addRow->addWidget(m_newName, 1);
    m_addButton = new QPushButton(body);
    m_addButton->setObjectName(QStringLiteral("addCategoryButton"));
    m_addButton->setIcon(QIcon(AppIcons::pixmap(kAdd, 20, Qt::white)));
    m_addButton->setFixedSize(44, 40);
    m_addSpinner = new BusyIndicator(m_addButton, 18, 2);
    m_addSpinner->setColor(Qt::white);
    // Centres the 18 px spinner in the 44 by 40 button: (44 - 18) / 2 = 13 and (40 - 18) / 2 = 11.
    m_addSpinner->move(13, 11);
    m_addSpinner->hide();
    addRow->addWidget(m_addButton);
    col->addLayout(addRow);
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            createCategory();
    });
    connect(m_newName, &QLineEdit::returnPressed, this, [this] { createCategory(); });

    auto *existing = new QLabel(QStringLiteral("Existing Categories"), body);
    existing->setProperty("role", QStringLiteral("sectionTitle"));
    col->addSpacing(8);
    col->addWidget(existing);
    m_content = new QVBoxLayout;
    m_content->setSpacing(6);
    col->addLayout(m_content);
    col->addStretch(1);
    outer->addWidget(scroll, 1);

    // A provider change redraws the rows but does not refill a non-empty m_working, so an unsaved
    // order survives it. The direct rebuild() below shows what the provider already holds, without
    // waiting for the load.
    connect(&m_menu, &MenuProvider::changed, this, &CategoryManagementDialog::rebuild);
    rebuild();
    // The first load runs after the first frame.
    QPointer<CategoryManagementDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->loadCategories();
    });
}

ModalOverlay *CategoryManagementDialog::open(QWidget *anchor, MenuProvider &menu)
{
    auto *dialog = new CategoryManagementDialog(menu);
    dialog->setMinimumSize(360, 420);
    ModalOverlay::Options options;
    options.maxContentWidth = 560;
    ModalOverlay *overlay = ModalOverlay::open(anchor, dialog, options);
    // No overlay means nobody took the parentless dialog, so it is deleted here and the caller
    // gets null.
    if (!overlay) {
        delete dialog;
        return nullptr;
    }
    QPointer<ModalOverlay> guard(overlay);
    connect(dialog, &CategoryManagementDialog::closeRequested, overlay, [guard] {
        if (guard)
            guard->close();
    });
    return overlay;
}

// Turns a target counted with the dragged row still in place into the index after its removal. In
// A B C D, dragging A (0) to before D (3) gives 2, so the result is B C A D; dragging D (3) to
// before B (1) stays 1 and gives A D B C.
int CategoryManagementDialog::dropIndex(int oldIndex, int targetIndex)
{
    return oldIndex < targetIndex ? targetIndex - 1 : targetIndex;
}

// The tests run from top to bottom and the first match wins, so a text with both `duplicate` and
// `required` counts as a duplicate. Matching is case-sensitive on the raw failure text. Anything
// unmatched is shown as it came, after `prefix`.
QString CategoryManagementDialog::mapError(const QString &failure, const QString &prefix)
{
    if (failure.contains(QLatin1String("already exists")) || failure.contains(QLatin1String("duplicate"))
        || failure.contains(QLatin1String("unique constraint")))
        return kDuplicate;
    if (failure.contains(QLatin1String("required")))
        return QStringLiteral("Category name is required.");
    if (failure.contains(QLatin1String("network")) || failure.contains(QLatin1String("timeout")))
        return QStringLiteral("Network error. Please check your connection and try again.");
    return prefix + failure;
}

// Sorts a copy by order and then by id, so equal orders still give a fixed sequence: (order 20, id
// 5), (10, 9), (10, 3) becomes ids 3, 9, 5. Entries equal in both, such as several without a
// readable id, keep their incoming sequence.
QList<Json> CategoryManagementDialog::sortedWorkingList(const QList<Json> &categories)
{
    QList<Json> out = categories;
    std::stable_sort(out.begin(), out.end(), [](const Json &a, const Json &b) {
        if (orderOf(a) != orderOf(b))
            return orderOf(a) < orderOf(b);
        return idOf(a) < idOf(b);
    });
    return out;
}

// Replaces m_working with the provider's current list, which discards moves not yet saved. Callers
// patch or load the provider first, or the old content would come back.
void CategoryManagementDialog::rebuildWorkingList()
{
    m_working = sortedWorkingList(m_menu.categories());
    rebuild();
}

// The two buttons exist only while rebuild() has them drawn, hence the null checks. rebuild() and
// buildRow() apply m_busy to the ones they create, so a redraw in mid-request does not enable them
// again. The add button stays enabled, and its click handler tests m_busy instead.
void CategoryManagementDialog::setBusy(bool on)
{
    m_busy = on;
    m_addSpinner->setVisible(on);
    m_addButton->setIcon(on ? QIcon() : QIcon(AppIcons::pixmap(kAdd, 20, Qt::white)));
    if (m_saveOrder)
        m_saveOrder->setEnabled(!on);
    if (m_renameCheck)
        m_renameCheck->setEnabled(!on);
}

void CategoryManagementDialog::showSnackBar(const QString &text, bool isError)
{
    SnackBarHost *host = SnackBarHost::of(this);
    if (!host)
        return;
    SnackBar bar;
    bar.message = text;
    bar.background = isError ? AppColors::error() : AppColors::success();
    bar.durationMs = 2000;
    host->show(bar);
}

void CategoryManagementDialog::rebuild()
{
    // These point into the widgets clearLayout() is about to discard. They are reset first so that
    // setBusy() does not touch a deleted button in the states that create no new one.
    m_renameField = nullptr;
    m_renameCheck = nullptr;
    m_saveOrder = nullptr;
    m_rows.clear();
    clearLayout(m_content);
    auto centred = [this](QWidget *w) { m_content->addWidget(w, 0, Qt::AlignHCenter); };
    // Loading takes precedence over an error, and an error over an empty list. These states return
    // early, so rows and the Save Order button appear only when there are categories to show.
    if (m_menu.isLoading()) {
        centred(new BusyIndicator(nullptr, 28, 3));
        return;
    }
    if (m_menu.error()) {
        centred(AppIcons::label(AppIcons::error, 40, AppColors::error()));
        auto *text = new QLabel(QStringLiteral("Error loading categories"));
        text->setObjectName(QStringLiteral("errorText"));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::error().name()));
        centred(text);
        auto *retry = new QPushButton(QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("retryButton"));
        connect(retry, &QPushButton::clicked, this, [this] { loadCategories(); });
        centred(retry);
        return;
    }
    if (m_menu.categories().isEmpty()) {
        centred(AppIcons::label(kCategory, 40, ThemeTextRole::Secondary));
        auto *text = new QLabel(QStringLiteral("No categories found"));
        text->setObjectName(QStringLiteral("emptyText"));
        centred(text);
        centred(new QLabel(QStringLiteral("Add your first category above")));
        return;
    }
    // m_working is still empty when the provider already has categories on opening. They are shown
    // in the provider's order until loadCategories() finishes and sorts them.
    if (m_working.isEmpty())
        m_working = m_menu.categories();
    for (int i = 0; i < m_working.size(); ++i) {
        QWidget *row = buildRow(i, m_working[i]);
        m_rows << row;
        m_content->addWidget(row);
    }
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    m_saveOrder = new QPushButton(QStringLiteral("Save Order"));
    m_saveOrder->setObjectName(QStringLiteral("saveOrderButton"));
    m_saveOrder->setIcon(QIcon(AppIcons::pixmap(kSave, 18, Qt::white)));
    m_saveOrder->setEnabled(!m_busy);
    connect(m_saveOrder, &QPushButton::clicked, this, [this] { saveReorder(); });
    saveRow->addWidget(m_saveOrder);
    m_content->addLayout(saveRow);
}

QWidget *CategoryManagementDialog::buildRow(int index, const Json &category)
{
    const int64_t id = idOf(category);
    const QString name = json_read::find(category, "category_name") ? nameOf(category) : QStringLiteral("Unknown");
    auto *row = new QFrame;
    row->setObjectName(QStringLiteral("cat_%1").arg(id));
    row->setProperty("categoryRow", true);
    setThemedStyleSheet(row, [=] { return QStringLiteral("QFrame#cat_%1 { border: 1px solid %2; border-radius: 10px; }")
                           .arg(id)
                           .arg(AppColors::getGlassBorderColor().name(QColor::HexArgb)); });
    auto *r = new QHBoxLayout(row);
    r->setContentsMargins(8, 4, 8, 4);
    QLabel *handle = AppIcons::label(kDragHandle, 20, ThemeTextRole::Secondary, row);
    handle->setObjectName(QStringLiteral("dragHandle"));
    handle->setCursor(Qt::OpenHandCursor);
    // The property both marks the label as a drag handle for eventFilter() and carries its row
    // index.
    handle->setProperty("row", index);
    handle->installEventFilter(this);
    r->addWidget(handle);
    r->addWidget(new QLabel(QStringLiteral("%1.").arg(index + 1), row));
    if (m_editingId == id) {
        m_renameField = new QLineEdit(m_renameText, row);
        m_renameField->setObjectName(QStringLiteral("renameField"));
        TextLimit::apply(m_renameField, FieldLimits::forKey("category_name"));
        // The typed text is copied to m_renameText on each change, because a rebuild discards the
        // field; the next one starts from that copy and editing continues.
        connect(m_renameField, &QLineEdit::textChanged, this, [this](const QString &t) { m_renameText = t; });
        connect(m_renameField, &QLineEdit::returnPressed, this, [this, id] { updateCategory(id, m_renameText); });
        r->addWidget(m_renameField, 1);
        m_renameCheck = iconButton(AppIcons::check, AppColors::success(), QStringLiteral("renameConfirm"), row);
        m_renameCheck->setEnabled(!m_busy);
        connect(m_renameCheck, &QPushButton::clicked, this, [this, id] { updateCategory(id, m_renameText); });
        r->addWidget(m_renameCheck);
        auto *cancel = iconButton(AppIcons::close, ThemeTextRole::Secondary, QStringLiteral("renameCancel"), row);
        connect(cancel, &QPushButton::clicked, this, &CategoryManagementDialog::cancelEditing);
        r->addWidget(cancel);
        // Focus waits for the event loop, since the row joins the dialog's layout only after
        // buildRow() returns.
        QTimer::singleShot(0, m_renameField, [f = QPointer<QLineEdit>(m_renameField)] {
            if (f)
                f->setFocus();
        });
    } else {
        auto *label = new QLabel(name, row);
        label->setObjectName(QStringLiteral("categoryName"));
        r->addWidget(label, 1);
        auto *edit = iconButton(kEdit, AppColors::primary(), QStringLiteral("editButton"), row);
        connect(edit, &QPushButton::clicked, this, [this, id, name] { startEditing(id, name); });
        r->addWidget(edit);
        auto *del = iconButton(kDelete, AppColors::error(), QStringLiteral("deleteButton"), row);
        connect(del, &QPushButton::clicked, this, [this, id] { deleteCategory(id); });
        r->addWidget(del);
    }
    return row;
}

bool CategoryManagementDialog::eventFilter(QObject *watched, QEvent *event)
{
    auto *handle = qobject_cast<QWidget *>(watched);
    if (!handle || !handle->property("row").isValid())
        return QFrame::eventFilter(watched, event);
    // Qt sends the release to the widget that got the press, wherever the pointer is by then, so
    // m_dragRow is enough to link the two.
    if (event->type() == QEvent::MouseButtonPress) {
        m_dragRow = handle->property("row").toInt();
        handle->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && m_dragRow >= 0) {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const int from = m_dragRow;
        m_dragRow = -1;
        handle->setCursor(Qt::OpenHandCursor);
        // The target counts rows before the dragged one is taken out: the
        // row under the pointer, or the place after it in its lower half.
        int target = -1;
        // Only the vertical position counts, as the test point borrows the row's own centre x.
        // With rows at 0-39, 46-85 and 92-131, y = 50 gives 1, y = 75 gives 2, the gap at y = 88
        // gives 2, and y = 140 matches none and becomes 3 below.
        for (int i = 0; i < m_rows.size(); ++i) {
            const QRect r(m_rows[i]->mapToGlobal(QPoint(0, 0)), m_rows[i]->size());
            if (global.y() < r.top() && target < 0)
                target = i;
            else if (r.contains(QPoint(r.center().x(), global.y())))
                target = global.y() < r.center().y() ? i : i + 1;
        }
        if (target < 0)
            target = int(m_rows.size());
        // Run after the event: moveRow() rebuilds the rows, which would take this handle out of
        // the tree while its release is still being delivered.
        QTimer::singleShot(0, this, [this, from, target] { moveRow(from, target); });
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Changes m_working alone; saveReorder() sends the result. The index check covers a list that
// shrank before this deferred call, and also an empty one, which would give std::clamp() an upper
// bound below its lower one. Dropping row 1 at target 1 or 2 changes nothing.
void CategoryManagementDialog::moveRow(int oldIndex, int targetIndex)
{
    if (oldIndex < 0 || oldIndex >= m_working.size())
        return;
    const int to = std::clamp(dropIndex(oldIndex, targetIndex), 0, int(m_working.size()) - 1);
    if (to == oldIndex)
        return;
    m_working.move(oldIndex, to);
    rebuild();
}

// Refills m_working in sorted order once the provider has loaded, dropping unsaved moves. The
// Retry button and a successful saveReorder() come through here too.
QCoro::Task<void> CategoryManagementDialog::loadCategories()
{
    QPointer<CategoryManagementDialog> self(this);
    co_await m_menu.loadAllCategories();
    if (self)
        rebuildWorkingList();
}

// The name is checked against the provider's list before setBusy(true), so the early returns have
// nothing to undo. The comparison ignores case: `drinks` is refused when `Drinks` exists.
QCoro::Task<void> CategoryManagementDialog::createCategory()
{
    const QString name = m_newName->text().trimmed();
    if (name.isEmpty()) {
        showSnackBar(QStringLiteral("Please enter a category name"), true);
        co_return;
    }
    for (const Json &c : m_menu.categories()) {
        if (nameOf(c).toLower() == name.toLower()) {
            showSnackBar(kDuplicate, true);
            co_return;
        }
    }
    setBusy(true);
    QPointer<CategoryManagementDialog> self(this);
    MenuProvider *menu = &m_menu;
    // Guards the provider separately from the dialog, so a category created just as the dialog
    // closes still reaches the menu.
    QPointer<MenuProvider> menuGuard(menu);
    QString failure;
    try {
        const Json created = co_await m_service.createCategory(name);
        if (menuGuard)
            menuGuard->addCategoryDirectly(created);
        if (self) {
            m_newName->clear();
            rebuildWorkingList();
            showSnackBar(QStringLiteral("Category created successfully!"), false);
        }
    } catch (...) {
        failure = failure_text::messageOf(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        showSnackBar(mapError(failure, QStringLiteral("Failed to create category: ")), true);
    setBusy(false);
}

// `text` is taken by value because the callers pass m_renameText, a member that can change while
// the request runs. The category being renamed is skipped in the duplicate check, so changing
// `drinks` to `Drinks` is allowed.
QCoro::Task<void> CategoryManagementDialog::updateCategory(int64_t id, QString text)
{
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        showSnackBar(QStringLiteral("Please enter a category name"), true);
        co_return;
    }
    for (const Json &c : m_menu.categories()) {
        if (idOf(c) != id && nameOf(c).toLower() == name.toLower()) {
            showSnackBar(kDuplicate, true);
            co_return;
        }
    }
    setBusy(true);
    QPointer<CategoryManagementDialog> self(this);
    QPointer<MenuProvider> menu(&m_menu);
    QString failure;
    try {
        co_await m_service.updateCategory(id, name);
        if (menu)
            menu->updateCategoryDirectly(id, name);
        if (self) {
            // The editing state is cleared before the rebuild so the row comes back as a plain
            // label. A failed request skips this, leaving the field open with the typed text for
            // another try.
            m_renameText.clear();
            m_editingId.reset();
            rebuildWorkingList();
            showSnackBar(QStringLiteral("Category updated successfully!"), false);
        }
    } catch (...) {
        failure = failure_text::messageOf(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        showSnackBar(mapError(failure, QStringLiteral("Failed to update category: ")), true);
    setBusy(false);
}

// Deletes nothing itself: runDelete() starts only on a valid, true answer, so Cancel, or a dialog
// gone in the meantime, has no effect.
void CategoryManagementDialog::deleteCategory(int64_t id)
{
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Delete Category");
    spec.text = QStringLiteral("Are you sure you want to delete this category? This action cannot be undone.");
    spec.buttons = {{QStringLiteral("Cancel"), false, std::nullopt, false},
                    {QStringLiteral("Delete"), true, AppColors::error(), false}};
    QPointer<CategoryManagementDialog> self(this);
    AppDialog::show(this, spec, [self, id](const QVariant &answer) {
        if (self && answer.isValid() && answer.toBool())
            self->runDelete(id);
    });
}

QCoro::Task<void> CategoryManagementDialog::runDelete(int64_t id)
{
    setBusy(true);
    QPointer<CategoryManagementDialog> self(this);
    QPointer<MenuProvider> menu(&m_menu);
    QString failure;
    try {
        co_await m_service.deleteCategory(id);
        // The menu state follows also when the dialog has been closed, so
        // the menu screen never shows a category the back end removed.
        if (menu)
            menu->removeCategoryDirectly(id);
    } catch (...) {
        failure = failure_text::messageOf(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        rebuildWorkingList();
        showSnackBar(QStringLiteral("Category deleted successfully!"), false);
    } else {
        showSnackBar(QStringLiteral("Failed to delete category: ") + failure, true);
    }
    setBusy(false);
}

// Numbers the rows by position in steps of ten, so three rows get 10, 20 and 30, and sends id and
// order for every row, moved or not. On failure m_working keeps the dragged order, so Save Order
// can be tried again.
QCoro::Task<void> CategoryManagementDialog::saveReorder()
{
    if (m_working.isEmpty())
        co_return;
    setBusy(true);
    Json records = Json::array();
    for (qsizetype i = 0; i < m_working.size(); ++i) {
        m_working[i]["order"] = (i + 1) * 10;
        records.push_back(Json{{"id", idOf(m_working[i])}, {"order", (i + 1) * 10}});
    }
    QPointer<CategoryManagementDialog> self(this);
    bool ok = false;
    try {
        // Lives in the coroutine's frame and so lasts through the wait, whether or not the dialog
        // does.
        MenuService service;
        co_await service.bulkReorder(records, std::nullopt);
        ok = true;
    } catch (...) {
    }
    // Reloads before reporting, so the controls stay busy until the list has been fetched again.
    if (ok && self)
        co_await loadCategories();
    if (!self)
        co_return;
    if (SnackBarHost *host = SnackBarHost::of(this)) {
        SnackBar bar;
        bar.message = ok ? QStringLiteral("Categories order saved") : QStringLiteral("Failed to save order");
        bar.durationMs = 4000;
        host->show(bar);
    }
    setBusy(false);
}

// Only one id is held, so starting on another row ends the current edit and drops its text. Both
// members are set before rebuild(), which reads them to draw the field.
void CategoryManagementDialog::startEditing(int64_t id, const QString &name)
{
    m_editingId = id;
    m_renameText = name;
    rebuild();
}

void CategoryManagementDialog::cancelEditing()
{
    m_editingId.reset();
    m_renameText.clear();
    rebuild();
}

}  // namespace quorvel
