/*
 * Fetches the organization's record through OrganizationService, keeps it in m_data and answers
 * field lookups from it. Loading and updating follow one path: draw a ticket, await the back end,
 * drop the answer if the provider is gone or the ticket is stale, store the record, then let
 * copyToPreferences write the offline copy and apply the colour. clearOrganizationData makes
 * outstanding tickets stale, so an answer arriving after it is not stored.
 */
#include "app/providers/organization_provider.h"

#include "app/models/json_read.h"
#include "app/api/failure_text.h"
#include "app/theme/app_colors.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"

#include <QPointer>
#include <QTimer>

namespace quorvel {

namespace {

// Strings are taken as they are, because dump() would put them in quotes: "abc" gives abc, while
// 18 gives 18 and an object gives its JSON text.
QString textForm(const Json &value)
{
    if (value.is_string())
        return toQString(value.get<std::string>());
    return toQString(value.dump());
}

// A parent that is not an object, a missing key and a JSON null all read as nothing, so callers
// may pass a null config unchecked. With skipEmpty an empty text counts as missing too.
std::optional<QString> optionalText(const Json &object, const char *key, bool skipEmpty)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    const QString text = textForm(*it);
    if (skipEmpty && text.isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

OrganizationProvider::OrganizationProvider(QObject *parent)
    : QObject(parent), m_applyPrimaryColor(&AppColors::setDynamicPrimaryColor)
{
}

// The signal is queued, so state set right after this call, such as a reset m_error, is in place
// when listeners run. The timer is bound to this and does not fire once the provider is destroyed.
void OrganizationProvider::notifyLater()
{
    // Widgets have no frame callback: the next turn of the event loop is
    // when the next frame can be drawn.
    QTimer::singleShot(0, this, [this] { emit changed(); });
}

QCoro::Task<void> OrganizationProvider::loadOrganizationData()
{
    // After a failed load m_isLoaded is still false, so calling again retries; after a success the
    // call returns without a request.
    if (m_isLoaded && m_data)
        co_return;
    QPointer<OrganizationProvider> self(this);
    // Drawn before the await: a ticket drawn afterwards would count as current even if the data
    // had been cleared in between.
    const auto ticket = m_generation.ticket();
    notifyLater();
    m_error.reset();
    std::optional<Json> record;
    QString failure;
    try {
        record = co_await m_service.getOrganization(false);
    } catch (...) {
        failure = failure_text::textOf(std::current_exception());
    }
    if (!self || !m_generation.isCurrent(ticket))
        co_return;  // signed out meanwhile: never write the old organization into the preferences
    if (record) {
        // Stored before the next await, so the getters serve the new record while the preferences
        // are still being written. copyToPreferences catches its own failures, so a storage error
        // does not turn the load into a failed one.
        m_data = *record;
        m_isLoaded = true;
        co_await copyToPreferences(*record);
        if (!self)
            co_return;
    } else {
        m_error = QStringLiteral("Failed to load organization data: ") + failure;
        log::error(*m_error);
    }
    notifyLater();
}

QCoro::Task<void> OrganizationProvider::updateOrganizationData(Update u)
{
    QPointer<OrganizationProvider> self(this);
    const auto ticket = m_generation.ticket();
    notifyLater();
    m_error.reset();
    OrganizationService::Update request{u.organizationName, u.tagline, u.logo,      u.appIcon,
                                        u.address,          u.state,   u.country,   u.pincode,
                                        u.gstNumber,        u.panNumber, u.maxTraffic, u.config};
    // Keeps the exception beyond the handler, so that it can be recorded and announced before it
    // is raised again.
    std::exception_ptr failure;
    Json answer;
    try {
        answer = co_await m_service.updateOrganization(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_error = QStringLiteral("Failed to update organization data: ") + failure_text::textOf(failure);
        log::error(*m_error);
        notifyLater();
        std::rethrow_exception(failure);
    }
    // A stale ticket means the data was cleared while the request ran; the answer is then dropped
    // and the call still ends normally.
    if (m_generation.isCurrent(ticket)) {
        // The bill footer and the other copied settings are written here,
        // from the record the back end accepted, never before.
        m_data = answer;
        m_isLoaded = true;
        co_await copyToPreferences(answer);
        if (!self)
            co_return;
        emit changed();
    }
    notifyLater();
}

// The record is taken by value because this coroutine suspends several times, and m_data may be
// reset or replaced meanwhile.
QCoro::Task<void> OrganizationProvider::copyToPreferences(Json record)
{
    if (!record.is_object())
        co_return;
    QPointer<OrganizationProvider> self(this);
    try {
        StorageManager &store = StorageManager::instance();
        co_await store.initialize();

        int64_t id = 0;
        // An exact integer under "id" wins; otherwise the text of "organization_id" is parsed, so
        // " 42 " gives 42. Text that is no number, or neither key, gives 0.
        if (const auto it = record.find("id"); it != record.end() && json_read::exactInteger(*it)) {
            id = *json_read::exactInteger(*it);
        } else if (const auto text = optionalText(record, "organization_id", false)) {
            bool ok = false;
            const qlonglong parsed = text->trimmed().toLongLong(&ok);
            id = ok ? parsed : 0;
        }
        QString name = optionalText(record, "organization_name", false).value_or(QString());
        if (name.isEmpty())
            name = QStringLiteral("Restaurant");

        const Json config = record.contains("config") ? record.at("config") : Json();
        // Only a JSON boolean replaces this default; a missing value or one of another type leaves
        // it true.
        bool taxIncluded = true;
        if (config.is_object()) {
            const auto it = config.find("tax_included");
            if (it != config.end() && it->is_boolean())
                taxIncluded = it->get<bool>();
        }
        StorageManager::OrganizationData data;
        data.id = id;
        data.name = name;
        // For slug, logo and app_icon an empty text is stored as absent; the fields from
        // gst_number on keep an empty text as a value.
        data.slug = optionalText(record, "slug", true);
        data.logo = optionalText(record, "logo", true);
        data.appIcon = optionalText(record, "app_icon", true);
        data.gstNumber = optionalText(record, "gst_number", false);
        data.panNumber = optionalText(record, "pan_number", false);
        data.ownerTableNarrative = optionalText(config, "owner_table_narrative", false);
        data.billFooter = optionalText(config, "bill_footer", false);
        data.upiId = optionalText(config, "upi_id", false);
        data.taxIncluded = taxIncluded;
        co_await store.saveOrganizationData(data);
        if (!self)
            co_return;
        if (data.upiId && !data.upiId->isEmpty())
            co_await store.saveOrganizationUpiId(*data.upiId);
        if (!self)
            co_return;
        // A missing or null config passes nothing to the applier, which resets the theme colour. A
        // config of another type, such as a list, leaves the current colour alone.
        if (!record.contains("config") || config.is_object() || config.is_null()) {
            if (m_applyPrimaryColor)
                m_applyPrimaryColor(optionalText(config, "app_primary_color", false));
        }
    } catch (...) {
        log::warning(QStringLiteral("Copying the organization into the preferences failed: ")
                     + failure_text::textOf(std::current_exception()));
    }
}

Json OrganizationProvider::getConfigField(const QString &key) const
{
    const bool isFlag = key == QLatin1String("is_cashback_enabled") || key == QLatin1String("tax_included");
    // Points into m_data, so it is valid only within this call; the results are returned as
    // copies.
    const Json *value = nullptr;
    if (m_data && m_data->is_object()) {
        const auto config = m_data->find("config");
        if (config != m_data->end() && config->is_object()) {
            const auto it = config->find(toStdString(key));
            if (it != config->end() && !it->is_null())
                value = &*it;
        }
    }
    if (!isFlag)
        return value ? *value : Json(nullptr);
    // A flag that is missing, or asked for before a record is loaded, reads as false, whereas
    // other keys give a JSON null.
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // " TRUE " and "1" give true; other texts, such as "yes", give false.
    if (value->is_string()) {
        const QString text = toQString(value->get<std::string>()).trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("1");
    }
    if (value->is_number_integer())
        return json_read::exactInteger(*value) == 1;
    return false;
}

std::optional<QString> OrganizationProvider::getOrganizationField(const QString &key) const
{
    if (!m_data)
        return std::nullopt;
    return optionalText(*m_data, toStdString(key).c_str(), false);
}

QString OrganizationProvider::organizationName() const
{
    return getOrganizationField(QStringLiteral("organization_name")).value_or(QString());
}

// Invalidating the generation makes a load or update still waiting for the back end discard its
// answer instead of refilling m_data.
void OrganizationProvider::clearOrganizationData()
{
    m_generation.invalidate();
    m_data.reset();
    m_isLoaded = false;
    m_error.reset();
    emit changed();
}

}  // namespace quorvel
