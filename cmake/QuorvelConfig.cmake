# Build-time settings. The `local` preset points every address at loopback.
set(QUORVEL_BACKEND_BASE_URL "http://127.0.0.1:8765/" CACHE STRING "Base URL of the back end (ends in /)")
set(QUORVEL_FIRESTORE_PROJECT "quorvel-local" CACHE STRING "Cloud Firestore project id")
set(QUORVEL_FIRESTORE_ENDPOINT "127.0.0.1:8786" CACHE STRING "Cloud Firestore endpoint host:port")
set(QUORVEL_FIRESTORE_USE_TLS OFF CACHE BOOL "Use TLS towards Cloud Firestore (off for the emulator)")
set(QUORVEL_FIRESTORE_API_KEY "" CACHE STRING "API key sent to a real Cloud Firestore project")
set(QUORVEL_WEBSITE_URL "https://quorvel.example/" CACHE STRING "Product web site")
set(QUORVEL_SUPPORT_PHONE "+910000000000" CACHE STRING "Support telephone number (Help & Support)")
set(QUORVEL_SUPPORT_EMAIL "support@quorvel.example" CACHE STRING "Support e-mail address (Help & Support, account requests)")
set(QUORVEL_DINE_IN_BASE_URL "https://quorvel.example/" CACHE STRING "Base address of the dine-in web pages")
set(QUORVEL_NOTIFICATION_APP_NAME "Quorvel" CACHE STRING "Application name shown with desktop notifications")
set(QUORVEL_ANDROID_STORE_URL "https://play.google.com/store/apps/details?id=example.quorvel" CACHE STRING "Listing of the Android build in its store")
set(QUORVEL_IOS_STORE_URL "https://apps.apple.com/app/quorvel/id0000000000" CACHE STRING "Listing of the iOS build in its store")
option(QUORVEL_ALLOW_ENV_OVERRIDES "Let QUORVEL_* environment variables override build-time settings (test builds only)" OFF)
# Self-update: where the published version is read, the pinned Ed25519 public
# key (64 hex digits; empty: no download is ever trusted), the address used
# when the version document names none, and the installer's file ending.
set(QUORVEL_UPDATE_DOCUMENT "app_version/linux" CACHE STRING "Document holding the published version and download_url")
set(QUORVEL_UPDATE_PUBLIC_KEY "" CACHE STRING "Ed25519 public key (hex) that signs update packages")
set(QUORVEL_UPDATE_DEFAULT_URL "https://quorvel.example/download/quorvel_amd64.deb" CACHE STRING "Update package address used when the version document has none")
set(QUORVEL_UPDATE_INSTALLER_EXTENSION ".deb" CACHE STRING "File ending of a downloaded update package")
