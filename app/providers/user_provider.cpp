/*
 * Caches the signed-in user's record as JSON and tells listeners when it or the loading flag
 * changes. loadCurrentUser() fetches the record, updateCurrentUser() sends new values and then
 * fetches again, and updateUserDataFields() patches the cached copy without a request. Clearing
 * the data also invalidates the ticket of a load still in flight, so its late result is dropped.
 */
#include "app/providers/user_provider.h"

#include "app/api/failure_text.h"
#include "app/utils/log.h"

#include <QPointer>

namespace quorvel {

UserProvider::UserProvider(QObject *parent) : QObject(parent) {}

QCoro::Task<void> UserProvider::loadCurrentUser(bool forceRefresh)
{
    if (m_isLoaded && m_data && !forceRefresh)
        co_return;
    QPointer<UserProvider> self(this);
    // Taken before the request, so that the check after the wait can tell whether clearUserData()
    // ran meanwhile.
    const auto ticket = m_generation.ticket();
    m_isLoading = true;
    emit changed();
    std::optional<Json> record;
    try {
        record = co_await m_service.getCurrentUser();
    } catch (...) {
        log::error(QStringLiteral("Failed to load the current user: ") + failure_text::textOf(std::current_exception()));
    }
    if (!self || !m_generation.isCurrent(ticket))
        co_return;
    if (record) {
        m_data = *record;
        m_isLoaded = true;
    } else {
        emit changed();
    }
    m_isLoading = false;
    emit changed();
}

QCoro::Task<void> UserProvider::updateCurrentUser(QString firstName, QString lastName, QString profilePicture)
{
    QPointer<UserProvider> self(this);
    m_isLoading = true;
    emit changed();
    std::exception_ptr failure;
    try {
        co_await m_service.updateCurrentUser(firstName, lastName, profilePicture);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The loading flag is reset before the failure is rethrown; otherwise listeners would go on
    // showing a load that has ended.
    if (failure) {
        emit changed();
        m_isLoading = false;
        emit changed();
        std::rethrow_exception(failure);
    }
    // Forced, because a record already loaded would make the call return at once with the old
    // values.
    co_await loadCurrentUser(true);
    if (!self)
        co_return;
    m_isLoading = false;
    emit changed();
}

void UserProvider::updateUserDataFields(const QString &firstName, const QString &lastName,
                                        const std::optional<QString> &profilePicture)
{
    if (!m_data || !m_data->is_object())
        return;
    (*m_data)["first_name"] = toStdString(firstName);
    (*m_data)["last_name"] = toStdString(lastName);
    // Without a picture argument the cached picture stays as it is.
    if (profilePicture)
        (*m_data)["profile_picture"] = toStdString(*profilePicture);
    emit changed();
}

void UserProvider::clearUserData()
{
    m_generation.invalidate();
    m_data.reset();
    m_isLoaded = false;
    m_isLoading = false;
    emit changed();
}

}  // namespace quorvel
