#include "tests/live/fake_backend_calls.h"

#include "app/api/timeout_exception.h"
#include "app/utils/app_exception.h"

#include <QCoro/QCoroTimer>
#include <chrono>

namespace quorvel::test {

QCoro::Task<Json> FakeBackendCalls::answer(QString verb, QString path, Json body)
{
    requests.push_back({verb, path, body});
    // Counted until this answer is given or thrown.
    struct Pending {
        int &count;
        explicit Pending(int &c) : count(c) { ++count; }
        ~Pending() { --count; }
        Pending(const Pending &) = delete;
        Pending &operator=(const Pending &) = delete;
    } pending(m_pending);
    const QString failure = failWith;
    const bool timeout = failWithTimeout;
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    // The exception types the real back-end client raises, so the holders'
    // error texts carry their text forms.
    if (timeout)
        throw TimeoutException(std::chrono::seconds(30), QStringLiteral("Request timed out"));
    if (!failure.isEmpty())
        throw AppException(failure);
    co_return Json::object();
}

}  // namespace quorvel::test
