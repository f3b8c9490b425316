#pragma once

#include "engine/document_database.h"

namespace quorvel {

// The default cloud app's document-database settings from the build
// configuration. A test build may point them elsewhere: FIRESTORE_EMULATOR_HOST
// ("host:port") selects the emulator in plain text, QUORVEL_FIRESTORE_PROJECT
// the project.
DocumentDatabaseSettings cloudAppSettings();

}  // namespace quorvel
