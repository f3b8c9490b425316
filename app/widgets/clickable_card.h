#pragma once

#include <QFrame>
#include <functional>

namespace quorvel {

// A frame that runs `onClick` when a left click is released inside it,
// wherever on the frame (its child labels included) the click falls.
class ClickableCard : public QFrame {
    Q_OBJECT
public:
    explicit ClickableCard(QWidget *parent = nullptr);
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

}  // namespace quorvel
