#pragma once

#include <QString>
#include <QtGlobal>

namespace quorvel {

// A count with its noun, singular for exactly one: "1 item", "3 items",
// "0 items".
class CountText {
public:
    CountText() = delete;

    static QString of(qint64 count, const QString &one, const QString &many);
};

}  // namespace quorvel
