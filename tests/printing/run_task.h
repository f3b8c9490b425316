/*
 * Lets a plain test call a coroutine synchronously: the task starts at once, an event loop runs if
 * it suspends, and its value is returned or its exception rethrown.
 */
#pragma once

// Runs a coroutine task to its end inside a local event loop (tests only).

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>

namespace quorvel::test {

template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 60000)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = wrapper();
    // A task that never suspends has already called quit, which does nothing to a loop not yet
    // running; exec would then wait out the whole timeout.
    if (!done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (error)
        std::rethrow_exception(error);
    if (!result)
        throw std::runtime_error("task did not finish in time");
    return std::move(*result);
}

inline void runTask(QCoro::Task<void> task, int timeoutMs = 60000)
{
    // The result is held in a std::optional, which cannot hold void, so a bool stands in.
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    runTask(wrapped(std::move(task)), timeoutMs);
}

}  // namespace quorvel::test
