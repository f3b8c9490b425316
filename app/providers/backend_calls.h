#pragma once

#include "app/utils/json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace quorvel {

// The back-end requests the live state holders make (status changes, table
// edits). The process-wide back-end client serves them; tests give a fake.
// A failed request throws an exception whose what() is the failure's text.
class BackendCalls {
public:
    virtual ~BackendCalls() = default;
    virtual QCoro::Task<Json> post(QString path, Json body) = 0;
    virtual QCoro::Task<Json> patch(QString path, Json body) = 0;
};

}  // namespace quorvel
