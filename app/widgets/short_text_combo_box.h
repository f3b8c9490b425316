#pragma once

#include <QComboBox>

namespace quorvel {

// A drop-down whose closed face may read shorter than its open list: an item
// with a text under `ShortTextRole` shows that text, without its icon, while
// closed, and its full text and icon only in the list.
class ShortTextComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int ShortTextRole = Qt::UserRole + 1;

    explicit ShortTextComboBox(QWidget *parent = nullptr);

    // What the closed drop-down reads now.
    QString closedText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace quorvel
