/*
 * Lets an ordinary test function run coroutines to their end, give queued work a few turns, and
 * build small orders with only the fields that matter to it.
 */
#pragma once

#include "app/models/order.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QEventLoop>
#include <exception>

namespace quorvel::test {

// Runs a task to its end in a nested event loop; rethrows its failure.
inline void runVoid(QCoro::Task<void> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    // The runner starts at once and may already be finished here. Its quit() would then have come
    // before exec(), and the loop would never end.
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
}

// Lets zero-delay timers and the work they start run.
inline void drainEvents()
{
    // Several passes, as work run in one may queue more for the next. Timers with a real delay are
    // not waited for.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline OrderItem item(int64_t id, std::optional<QString> name, int64_t quantity, double lineTotal = 0, int64_t productId = 7)
{
    OrderItem i;
    i.id = id;
    i.productId = productId;
    i.productName = std::move(name);
    i.quantity = quantity;
    i.lineTotal = lineTotal;
    return i;
}

inline Order order(int64_t id, QString status = QStringLiteral("placed"), std::vector<OrderItem> items = {})
{
    Order o;
    o.id = id;
    o.orderNumber = id;
    o.organizationId = 1;
    o.status = std::move(status);
    o.items = std::move(items);
    return o;
}

}  // namespace quorvel::test
