#pragma once

namespace quorvel::plugin_names {

// Registration names of the native plug-ins. The host registers them in this
// order, which is their alphabetical order.
inline constexpr const char kDocumentDatabase[] = "cloud_firestore";
inline constexpr const char kConnectivity[] = "connectivity";
inline constexpr const char kFileSelector[] = "file_selector";
inline constexpr const char kCloudCore[] = "firebase_core";
inline constexpr const char kSpeech[] = "speech";
inline constexpr const char kPermissions[] = "system_permissions";
inline constexpr const char kBluetoothPrinter[] = "thermal_bt_printer";
inline constexpr const char kUrlLauncher[] = "url_launcher";
inline constexpr const char kPrinters[] = "windows_printers";

}  // namespace quorvel::plugin_names
