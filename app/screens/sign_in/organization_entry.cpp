#include "app/screens/sign_in/organization_entry.h"

#include "app/models/json_read.h"

#include <cmath>
#include <limits>

namespace quorvel {

namespace {

QString textAt(const Json &entry, const char *key)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number() || it->is_boolean())
        return QString::fromStdString(it->dump());
    return QString();
}

std::optional<int64_t> idAt(const Json &entry)
{
    const auto it = entry.find("organization_id");
    if (it == entry.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer())
        return json_read::exactInteger(*it);  // none beyond the 64-bit range
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // Only a finite whole number within range names an organization.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return static_cast<int64_t>(d);
        return std::nullopt;
    }
    if (it->is_string()) {
        bool ok = false;
        const qlonglong id = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return static_cast<int64_t>(id);
    }
    return std::nullopt;
}

}  // namespace

OrganizationEntry OrganizationEntry::fromJson(const Json &entry)
{
    OrganizationEntry e;
    if (!entry.is_object())
        return e;
    e.name = textAt(entry, "organization_name");
    e.role = textAt(entry, "role");
    e.slug = textAt(entry, "organization_slug");
    e.organizationId = idAt(entry);
    const auto phone = entry.find("phone_number");
    if (phone != entry.end() && phone->is_string())
        e.phoneNumber = QString::fromStdString(phone->get<std::string>());
    return e;
}

QList<OrganizationEntry> OrganizationEntry::listFromJson(const Json &entries)
{
    QList<OrganizationEntry> out;
    if (!entries.is_array())
        return out;
    for (const Json &e : entries)
        out.append(fromJson(e));
    return out;
}

QString OrganizationEntry::subtitle() const
{
    QString text = QStringLiteral("Role: ") + role;
    if (!slug.isEmpty())
        text += QStringLiteral("  •  ") + slug;
    return text;
}

int scrollTopForRow(int index, int scrollTop, int viewportHeight, int rowHeight)
{
    const int top = index * rowHeight;
    const int bottom = top + rowHeight;
    if (top < scrollTop)
        return top;
    if (bottom > scrollTop + viewportHeight)
        return bottom - viewportHeight;
    return scrollTop;
}

}  // namespace quorvel
