#pragma once

#include "app/providers/session_bound.h"

#include <QObject>
#include <QPointer>
#include <QVector>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quorvel {

// The holders that sign-out clears. The root view registers each holder of
// session data when it creates it, in the order they are to be cleared (user,
// organization, menu, tables, orders, expenses, expense report); sign-out
// clears them all before the session itself ends, so nothing of the previous
// organization stays behind for the next user.
class SessionRegistry : public QObject {
    Q_OBJECT
public:
    explicit SessionRegistry(QObject *parent = nullptr);

    // `holder` must be `object` itself or owned by it: the entry is dropped
    // when `object` is destroyed.
    void add(QObject *object, SessionBound *holder);
    int size() const;

    // Clears every registered holder that still exists, in registration order.
    void clearAll();

    // The data part of the global sign-out: clears every holder, then runs
    // `endSession` (the session holder's logout) and waits for it. A sign-out
    // asked for while one runs joins it instead of starting a second one.
    QCoro::Task<void> signOut(std::function<QCoro::Task<void>()> endSession);
    bool isSigningOut() const { return m_signingOut; }

signals:
    void signOutFinished();

private:
    struct Entry {
        QPointer<QObject> object;
        SessionBound *holder = nullptr;
    };
    QVector<Entry> m_entries;
    bool m_signingOut = false;
};

}  // namespace quorvel
