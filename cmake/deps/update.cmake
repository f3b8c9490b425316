# Update packages are trusted by an Ed25519 signature checked with OpenSSL.
find_package(OpenSSL 3 REQUIRED)
target_link_libraries(quorvel_app_core PUBLIC OpenSSL::Crypto)
