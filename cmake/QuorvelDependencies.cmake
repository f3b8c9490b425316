# Third-party packages, all from Debian 12.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Concurrent)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
