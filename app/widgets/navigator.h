#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace quorvel {

class SnackBarHost;

// The route stack of the application window: screens are pushed on top,
// replaced or popped; only the top route is shown. Overlays (dialogs, bottom
// sheets, the snack-bar host) live above the routes inside the same widget.
//
// Routes are owned by the navigator; a removed route is deleted later.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    void push(QWidget *route);
    // Replaces the top route (or pushes when the stack is empty).
    void replace(QWidget *route);
    // Pushes `route` and removes every other route.
    void pushAndRemoveAll(QWidget *route);
    // Removes the top route unless it is the only one. True when popped.
    bool pop();
    bool canPop() const { return m_routes.size() > 1; }

    QWidget *top() const;
    QList<QWidget *> routes() const;
    int routeCount() const { return static_cast<int>(m_routes.size()); }

    SnackBarHost *snackBars() const { return m_snackBars; }

    // The navigator `widget` lives in (its ancestor), or nullptr.
    static Navigator *of(const QWidget *widget);

signals:
    // The top route changed (push, replace, pop, remove-all).
    void topRouteChanged(QWidget *top);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showTop();
    void discard(QWidget *route);

    QStackedWidget *m_stack = nullptr;
    QList<QPointer<QWidget>> m_routes;
    SnackBarHost *m_snackBars = nullptr;
};

}  // namespace quorvel
