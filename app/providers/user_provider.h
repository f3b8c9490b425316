#pragma once

#include "app/api/user_service.h"
#include "app/providers/load_generation.h"
#include "app/providers/session_bound.h"
#include "app/utils/json.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quorvel {

// The signed-in user's own record (users/me/).
class UserProvider : public QObject, public SessionBound {
    Q_OBJECT
public:
    explicit UserProvider(QObject *parent = nullptr);

    const std::optional<Json> &userData() const { return m_data; }
    bool isLoading() const { return m_isLoading; }
    bool isLoaded() const { return m_isLoaded; }

    // A failed load notifies and keeps the old record.
    QCoro::Task<void> loadCurrentUser(bool forceRefresh = false);
    // Sends the update, then reloads; a failed update is raised to the caller.
    QCoro::Task<void> updateCurrentUser(QString firstName, QString lastName, QString profilePicture);
    void updateUserDataFields(const QString &firstName, const QString &lastName,
                              const std::optional<QString> &profilePicture = std::nullopt);
    void clearUserData();

    void clearSessionData() override { clearUserData(); }

signals:
    void changed();

private:
    UserService m_service;
    LoadGeneration m_generation;
    std::optional<Json> m_data;
    bool m_isLoading = false;
    bool m_isLoaded = false;
};

}  // namespace quorvel
