#pragma once

#include <QCoro/QCoroTask>

#include <QEventLoop>

#include <exception>
#include <optional>

namespace quorvel::test {

// Runs a task to its end in a nested event loop and returns its result or
// rethrows its exception (QCoro::waitFor would wait forever on a task that
// throws).
template<typename T>
T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr failure;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

}  // namespace quorvel::test
