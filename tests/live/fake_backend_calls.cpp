#include "tests/live/fake_backend_calls.h"

#include <QCoro/QCoroTimer>
#include <chrono>

namespace quorvel::test {

QCoro::Task<Json> FakeBackendCalls::answer(QString verb, QString path, Json body)
{
    requests.push_back({verb, path, body});
    const QString failure = failWith;
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
    co_return Json::object();
}

}  // namespace quorvel::test
