#pragma once

#include "app/api/api_client.h"
#include "app/utils/json.h"
#include "tests/support/local_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace quorvel::test {

// One local back end per test process (demo restaurant, test hooks on). The
// application's client talks to it: its base URL is set before the client is
// first used.
LocalBackend &sharedBackend();

// The client signed in as the demo owner (token and slug "demo").
void signInClient();
// The client signed in as the demo owner, over a fresh preference store in a
// scratch folder named after `storeName` that holds the owner's session, as a
// signed-in screen finds it. Fails the running test when the back end is down.
void signInOwnerWithStore(const QString &storeName);
// As signInOwnerWithStore, and the store also holds the demo organization
// (id 1, "Demo", slug "demo") as the chosen one, as after a full sign-in.
void signInOwnerOfDemoWithStore(const QString &storeName);
// The client back to its signed-out state.
void signOutClient();

// The back end's request log filtered to one path (and method when given).
TestJson requestsTo(const QString &path, const QByteArray &method = {});

// Runs the event loop until `done` holds or `timeoutMs` passes.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 15000);

namespace detail {
// QCoro::waitFor never returns when the task throws, so the failure is caught
// inside a coroutine and rethrown once the wait is over.
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &failure)
{
    try {
        result = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
}
QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr &failure);
}  // namespace detail

// Runs the task to its end on the event loop; its failure is rethrown.
template <typename T>
T await(QCoro::Task<T> &&task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    QCoro::waitFor(detail::capture(std::move(task), result, failure));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

void await(QCoro::Task<void> &&task);

}  // namespace quorvel::test
