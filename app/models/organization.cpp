/*
 * Reads the organization record strictly and writes it back under the app's own keys. The id and a
 * "config" object are required, and the config's contents are handed to Config::fromJson.
 */
#include "app/models/organization.h"

#include "app/models/json_read.h"
#include "app/models/model_error.h"
#include "app/models/record_writer.h"

namespace quorvel {

using namespace json_read;

Organization Organization::fromJson(const Json &json)
{
    requireObject(json, "Organization");
    Organization o;
    o.id = requireInteger(json, "id");
    // A present "organization_name" wins even when it is empty. toJson writes "name" instead,
    // which the second lookup reads back.
    if (auto name = optionalString(json, "organization_name"))
        o.name = *name;
    else
        o.name = optionalString(json, "name").value_or(QString());
    o.description = optionalString(json, "description");
    o.slug = optionalString(json, "slug");
    o.logo = optionalString(json, "logo");
    o.appIcon = optionalString(json, "app_icon");
    const Json *config = find(json, "config");
    // Missing and wrongly typed are told apart so that the message says which one happened.
    if (!config)
        throw ModelError(QStringLiteral("\"config\": expected an object, got nothing (missing)"));
    if (!config->is_object())
        typeError("config", "an object", *config);
    o.config = Config::fromJson(*config);
    return o;
}

Json Organization::toJson() const
{
    using namespace record_writer;
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name.toStdString();
    out["description"] = optionalText(description);
    out["slug"] = optionalText(slug);
    out["logo"] = optionalText(logo);
    out["app_icon"] = optionalText(appIcon);
    // Written even without a config, because fromJson refuses a record that lacks the object.
    out["config"] = config ? config->toJson() : Json::object();
    return out;
}

}  // namespace quorvel
