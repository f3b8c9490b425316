#pragma once

#include <QWidget>

namespace quorvel {

// A turning ring laid over one widget (a button whose action runs): the
// widget takes no clicks meanwhile, while the rest of the window stays in
// use. It follows the widget's size and goes with close().
class BusyCover : public QWidget {
    Q_OBJECT
public:
    explicit BusyCover(QWidget *covered);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace quorvel
