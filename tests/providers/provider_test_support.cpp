/*
 * Gives tests one local back end for the whole process, a client signed in or out against it, a
 * filtered view of its request log, and blocking ways to run coroutines and the event loop. The
 * sign-in helpers build on each other: client token first, then stored session, then stored
 * organization. They work on the global client and the storage singleton, so what one test leaves
 * there is seen by the next until it is reset.
 */
#include "tests/providers/provider_test_support.h"

#include "app/utils/storage_manager.h"
#include "tests/support/test_env.h"

#include <QThread>
#include <gtest/gtest.h>

namespace quorvel::test {

LocalBackend &sharedBackend()
{
    // Built on the first call and never deleted, so references to it stay valid until the process
    // ends.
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

void signInOwnerWithStore(const QString &storeName)
{
    ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
    signInClient();
    // The client is signed in before this point because saveAuthData below reads the token back
    // from it.
    StorageManager::resetInstance(makeScratchDir(storeName));
    await(StorageManager::instance().initialize());
    await(StorageManager::instance().saveAuthData(QStringLiteral("9876543210"), QStringLiteral("owner"),
                                                  globalApiClient().token().value_or(QString()), 1));
}

void signInOwnerOfDemoWithStore(const QString &storeName)
{
    signInOwnerWithStore(storeName);
    StorageManager::OrganizationData org;
    org.id = 1;
    org.name = QStringLiteral("Demo");
    org.slug = QStringLiteral("demo");
    await(StorageManager::instance().saveOrganizationData(org));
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

// std::optional<void> cannot exist, so void tasks need this variant without a result.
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
    // The condition is tested before the time limit, so one that already holds succeeds even with
    // a limit of 0.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace quorvel::test
