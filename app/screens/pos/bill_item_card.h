#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace quorvel {

// One line of the bill details dialog: "2 X Name", its amount and the small
// round buttons − (when a unit may be taken away), + and cancel (order lines).
class BillItemCard : public QFrame {
    Q_OBJECT
public:
    BillItemCard(const QString &nameText, const QString &amountText, bool canRemove, bool canCancel,
                 QWidget *parent = nullptr);

    QPushButton *removeButton() const { return m_remove; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString nameText() const;
    QString amountText() const;
    // A line's quantity or amount changed: the card stays, its texts change.
    void setTexts(const QString &nameText, const QString &amountText);

signals:
    void addRequested();
    void removeRequested();
    void cancelRequested();

private:
    QLabel *m_name = nullptr;
    QLabel *m_amount = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_cancel = nullptr;
};

}  // namespace quorvel
