#pragma once

#include "app/api/organization_service.h"
#include "app/providers/load_generation.h"
#include "app/providers/session_bound.h"
#include "app/utils/json.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quorvel {

// The signed-in organization's full record from the back end. Values that
// bills and screens need offline are copied into the preferences after every
// successful load or update, and the organization's primary colour is
// applied to the theme. Start and end of a load or update are announced on
// the next turn of the event loop.
class OrganizationProvider : public QObject, public SessionBound {
    Q_OBJECT
public:
    struct Update {
        QString organizationName;
        std::optional<QString> tagline;
        std::optional<QString> logo;
        std::optional<QString> appIcon;
        std::optional<QString> address;
        std::optional<QString> state;
        std::optional<QString> country;
        std::optional<QString> pincode;
        std::optional<QString> gstNumber;
        std::optional<QString> panNumber;
        std::optional<int64_t> maxTraffic;
        Json config = Json::object();
    };

    // Receives config.app_primary_color as text, or nothing when it is absent
    // (the theme then goes back to its default colour). By default the
    // application's colours (AppColors).
    using PrimaryColorApplier = std::function<void(const std::optional<QString> &)>;

    explicit OrganizationProvider(QObject *parent = nullptr);

    void setPrimaryColorApplier(PrimaryColorApplier applier) { m_applyPrimaryColor = std::move(applier); }

    const std::optional<Json> &organizationData() const { return m_data; }
    const std::optional<QString> &error() const { return m_error; }
    bool isLoaded() const { return m_isLoaded; }

    QCoro::Task<void> loadOrganizationData();
    // Raises the failure to the caller after recording it in `error`; the old
    // record stays. Settings copied from the organization (the bill footer
    // among them) are stored only once the back end has accepted the update.
    QCoro::Task<void> updateOrganizationData(Update update);

    // The value under "config"; for "is_cashback_enabled" and "tax_included"
    // a bool (true for true, "true"/"1" in any case with blanks, or 1).
    Json getConfigField(const QString &key) const;
    // The top-level value's text form, or nothing.
    std::optional<QString> getOrganizationField(const QString &key) const;
    QString organizationName() const;
    void clearOrganizationData();

    void clearSessionData() override { clearOrganizationData(); }

    // Copies a record into the preferences (exposed for tests).
    QCoro::Task<void> copyToPreferences(Json record);

signals:
    void changed();

private:
    void notifyLater();

    OrganizationService m_service;
    LoadGeneration m_generation;
    PrimaryColorApplier m_applyPrimaryColor;
    std::optional<Json> m_data;
    std::optional<QString> m_error;
    bool m_isLoaded = false;
};

}  // namespace quorvel
