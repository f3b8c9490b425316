#pragma once

#include "app/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace quorvel {

class ApiClient;

// Creating a table from the Tables tab. Never fails: the result map says
// whether it worked ({"success", "message", "table"} or {"success": false,
// "error"}).
class TableManagementService {
public:
    explicit TableManagementService(ApiClient &client) : m_client(client) {}

    QCoro::Task<Json> createTable(int capacity, QString tableImage, QString tableInfo, QString tableNumber);

    // The "error" text of a failed creation, from the failure's text form.
    static QString errorTextFor(std::exception_ptr failure);

private:
    ApiClient &m_client;
};

}  // namespace quorvel
