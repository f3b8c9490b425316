#include "tests/providers/provider_test_support.h"

#include <QThread>

namespace quorvel::test {

LocalBackend &sharedBackend()
{
    static LocalBackend *backend = [] {
        auto *b = new LocalBackend();
        if (b->isRunning())
            qputenv("QUORVEL_BACKEND_BASE_URL", b->baseUrl().toUtf8());
        return b;
    }();
    return *backend;
}

void signInClient()
{
    LocalBackend &backend = sharedBackend();
    const QString token = backend.signIn();
    globalApiClient().setToken(token);
    globalApiClient().setOrganizationSlug(QStringLiteral("demo"));
}

void signOutClient()
{
    globalApiClient().clearToken();
}

TestJson requestsTo(const QString &path, const QByteArray &method)
{
    TestJson matching = TestJson::array();
    for (const TestJson &r : sharedBackend().requests()) {
        if (r.value("path", std::string()) != path.toStdString())
            continue;
        if (!method.isEmpty() && r.value("method", std::string()) != method.toStdString())
            continue;
        matching.push_back(r);
    }
    return matching;
}

QCoro::Task<void> detail::captureVoid(QCoro::Task<void> task, std::exception_ptr &failure)
{
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
}

void await(QCoro::Task<void> &&task)
{
    std::exception_ptr failure;
    QCoro::waitFor(detail::captureVoid(std::move(task), failure));
    if (failure)
        std::rethrow_exception(failure);
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace quorvel::test
