/*
 * Hosts an editable form and decides when its page may be left. The page owns the mode: the Edit
 * button and the form's requests both go through setEditing(), which passes the mode on to the
 * form. The form reports changes by signal, and going back reads that flag to choose between
 * leaving at once and asking first.
 */
#include "app/screens/account/edit_host_page.h"

#include "app/screens/account/account_ui.h"
#include "app/screens/account/editable_form.h"
#include "app/theme/app_colors.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorvel {

EditHostPage::EditHostPage(const QString &title, EditableForm *form, QWidget *parent) : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("editHostPage"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    account_ui::PageBar bar = account_ui::pageBar(this, title, [this] { handleBackNavigation(); });
    m_editButton = new QPushButton(QStringLiteral("Edit"), bar.bar);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_editButton->setProperty("kind", QStringLiteral("outlined"));
    bar.actions->addWidget(m_editButton);
    col->addWidget(bar.bar);
    // The page takes ownership, so the form is deleted with it.
    form->setParent(this);
    col->addWidget(form, 1);

    connect(m_editButton, &QPushButton::clicked, this, [this] { setEditing(true); });
    connect(form, &EditableForm::editModeChangeRequested, this, [this](bool editing) { setEditing(editing); });
    connect(form, &EditableForm::changesDetected, this, [this](bool changed) { m_hasUnsavedChanges = changed; });

    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Back), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // While an overlay is open the keys do nothing here, so they cannot leave the page
            // from under a dialog.
            if (ModalOverlay::openOverlays(this).isEmpty())
                handleBackNavigation();
        });
    }
    // Sets the button and the form to view mode together, after the connections exist, so signals
    // the form emits in response reach the page.
    setEditing(false);
}

void EditHostPage::setEditing(bool editing)
{
    m_isEditing = editing;
    m_editButton->setVisible(!editing);
    m_form->setEditing(editing);
}

void EditHostPage::handleBackNavigation()
{
    // Busy lasts from opening the question until Discard or the end of the save, so repeated back
    // presses cannot open a second dialog or start another save.
    if (m_busy)
        return;
    if (!(m_isEditing && m_hasUnsavedChanges)) {
        leave();
        return;
    }
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Unsaved Changes");
    spec.text = QStringLiteral("You have unsaved changes. Do you want to save them before leaving?");
    spec.buttons = {{QStringLiteral("Discard"), false, AppColors::getTextSecondaryColor(), false},
                    {QStringLiteral("Save"), true, std::nullopt, true}};
    spec.barrierDismissible = false;
    spec.escapeDismissible = false;
    m_busy = true;
    // The answer arrives later, when the page may already be gone; the guarded pointer turns null
    // in that case.
    QPointer<EditHostPage> self(this);
    AppDialog::show(this, spec, [self](const QVariant &answer) {
        if (!self)
            return;
        if (answer.toBool()) {
            self->saveThenLeave();
        } else {
            self->m_busy = false;
            self->leave();
        }
    });
}

QCoro::Task<void> EditHostPage::saveThenLeave()
{
    QPointer<EditHostPage> self(this);
    QPointer<EditableForm> form(m_form);
    const bool saved = form ? co_await form->save() : false;
    // The save can outlive the page, so no member may be touched after the wait before this check.
    if (!self)
        co_return;
    m_busy = false;
    // A refused save keeps the page and the entries with the form's messages.
    if (saved)
        leave();
}

void EditHostPage::leave()
{
    emit left();
    // Pops only when this page is on top; otherwise another page would be removed in its place.
    if (Navigator *nav = Navigator::of(this); nav && nav->top() == this)
        nav->pop();
}

}  // namespace quorvel
