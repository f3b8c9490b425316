#pragma once

#include "app/models/table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quorvel {

// The rules of the add/edit table form: the table-number rule, the field
// checks, the no-change test and what an update sends.
class TableForm {
public:
    TableForm() = delete;

    // Trimmed; a single digit other than "0" gets a leading "0" ("7" -> "07").
    static QString normalizeTableNumber(const QString &text);

    static std::optional<QString> validateTableNumber(const QString &text);
    static std::optional<QString> validateCapacity(const QString &text);
    // The capacity of a text that passed validateCapacity.
    static int capacityOf(const QString &text);

    struct Entries {
        QString tableNumber;
        QString capacity;
        QString tableInfo;
        std::optional<QString> tableImage;
    };
    static Entries entriesFor(const std::optional<Table> &table);

    // True when submitting would change nothing on `table` (the number is
    // compared as typed, before the number rule).
    static bool isUnchanged(const Table &table, const Entries &entries);

    // What an update of `table` sends. An optional key is left out when it
    // is empty and was never set; when the user emptied a value the table had,
    // it is sent empty so that the back end clears it.
    struct Update {
        QString tableNumber;
        int64_t capacity = 0;
        std::optional<QString> tableInfo;
        std::optional<QString> tableImage;
        bool operator==(const Update &) const = default;
    };
    static Update updateFor(const Table &table, const Entries &entries);

    // The optional texts of a creation: none when empty.
    static std::optional<QString> optionalText(const QString &text);
};

}  // namespace quorvel
