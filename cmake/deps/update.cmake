# Update packages are trusted by an Ed25519 signature checked with OpenSSL.
# Only its headers are used at build time: libcrypto is loaded when an update
# is first checked (app/services/update_signature.cpp), not with app.so.
find_package(OpenSSL 3 REQUIRED)
target_include_directories(quorvel_app_core PRIVATE ${OPENSSL_INCLUDE_DIR})
