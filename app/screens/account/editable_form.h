#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace quorvel {

// A form hosted by an edit page: the page owns the switch between view and
// edit mode, the form reports whether it differs from what it loaded and
// saves on request.
class EditableForm : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setEditing(bool editing) = 0;
    virtual bool isEditing() const = 0;
    // Saves what the form holds; true once the back end accepted it. Never
    // throws; a refusal shows the form's own message and keeps the entries.
    virtual QCoro::Task<bool> save() = 0;

signals:
    // The form asks the page to change mode (false: Cancel or a saved form).
    void editModeChangeRequested(bool editing);
    void changesDetected(bool changed);
};

}  // namespace quorvel
