/*
 * Assembles the document-database settings, starting from the build configuration and letting an
 * emulator address, when there is one, replace the connection part.
 */
#include "app/engines/cloud_app_settings.h"

#include "app/build_config.h"
#include "app/utils/settings_override.h"

namespace quorvel {

DocumentDatabaseSettings cloudAppSettings()
{
    DocumentDatabaseSettings s;
    s.projectId = buildSetting(build_config::kFirestoreProject, "QUORVEL_FIRESTORE_PROJECT");
    s.endpoint = buildSetting(build_config::kFirestoreEndpoint, "QUORVEL_FIRESTORE_ENDPOINT");
    s.useTls = build_config::kFirestoreUseTls;
    s.apiKey = QString::fromUtf8(build_config::kFirestoreApiKey);
    const QString emulator = buildSetting("", "FIRESTORE_EMULATOR_HOST");
    if (!emulator.isEmpty()) {
        // Comes after the regular endpoint so that it wins over it; the project id stays as set
        // above.
        s.endpoint = emulator;
        s.useTls = false;
        s.apiKey.clear();  // never send the key to anything but the real service
    }
    return s;
}

}  // namespace quorvel
