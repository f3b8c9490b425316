#pragma once

#include "app/utils/signal_wait.h"

#include <QNetworkReply>

#include <chrono>

namespace quorvel {

// Awaits a network reply's `finished` for at most `timeout` (negative: no
// limit):
//
//   const bool finished = co_await waitForReply(reply, std::chrono::seconds(30));
//
// gives true when the reply finished in time, false when the time ran out
// first or the reply was destroyed. The reply is neither aborted nor deleted:
// that stays the caller's choice. See SignalWait for why this is not QCoro's
// own wait with a time limit.
[[nodiscard]] inline SignalWait waitForReply(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    return SignalWait(reply, &QNetworkReply::finished, timeout, reply && reply->isFinished());
}

}  // namespace quorvel
