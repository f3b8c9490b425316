# The session token lives in the operating system's keyring (Secret Service,
# Windows Credential Manager, macOS Keychain) through QtKeychain.
find_package(Qt6Keychain REQUIRED)
target_link_libraries(quorvel_app_core PUBLIC qt6keychain)
