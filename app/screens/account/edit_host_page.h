#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QPushButton;

namespace quorvel {

class EditableForm;

// A page hosting one editable form: a bar with a back arrow, the title and,
// in view mode, "Edit". Going back while editing with reported changes asks
// "Unsaved Changes"; the page is left only after "Discard" or a save the
// back end accepted, so a refused save never loses the entries.
class EditHostPage : public QWidget {
    Q_OBJECT
public:
    EditHostPage(const QString &title, EditableForm *form, QWidget *parent = nullptr);

    EditableForm *form() const { return m_form; }
    bool isEditing() const { return m_isEditing; }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }

    // What the back arrow, Alt+Left and the Back key do.
    void handleBackNavigation();

signals:
    // The page asked its navigator to remove it.
    void left();

private:
    void setEditing(bool editing);
    QCoro::Task<void> saveThenLeave();
    void leave();

    EditableForm *m_form = nullptr;
    QPushButton *m_editButton = nullptr;
    bool m_isEditing = false;
    bool m_hasUnsavedChanges = false;
    bool m_busy = false;
};

}  // namespace quorvel
