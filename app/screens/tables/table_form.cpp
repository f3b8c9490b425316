/*
 * Checks what is typed into the table form and converts between its text fields and a Table. Typed
 * text is trimmed before it is checked or compared, so surrounding spaces neither fail a check nor
 * count as a change. Validation has to come before conversion: validateCapacity() and capacityOf()
 * share one parser, but only the first reports a failed parse or a number out of range.
 */
#include "app/screens/tables/table_form.h"

#include <QRegularExpression>

namespace quorvel {

QString TableForm::normalizeTableNumber(const QString &text)
{
    const QString t = text.trimmed();
    // "7" becomes "07", while "0", "12" and "A" stay as typed.
    if (t.size() == 1 && t.at(0).isDigit() && t.at(0) != QLatin1Char('0'))
        return QStringLiteral("0") + t;
    return t;
}

std::optional<QString> TableForm::validateTableNumber(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("Table number is required");
    return std::nullopt;
}

namespace {
bool parseWhole(const QString &t, qint64 &out)
{
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    if (!wholeNumber.match(t).hasMatch())
        return false;
    bool ok = false;
    out = t.toLongLong(&ok);
    if (!ok)  // too many digits for a number: certainly out of range
        out = t.startsWith(QLatin1Char('-')) ? -1 : 1000;
    return true;
}
}  // namespace

std::optional<QString> TableForm::validateCapacity(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("Capacity is required");
    qint64 value = 0;
    if (!parseWhole(t, value))
        return QStringLiteral("Please enter a valid number");
    if (value < 1 || value > 50)
        return QStringLiteral("Capacity must be between 1 and 50");
    return std::nullopt;
}

int TableForm::capacityOf(const QString &text)
{
    qint64 value = 0;
    // The parse result is ignored: text that is not a whole number gives 0.
    parseWhole(text.trimmed(), value);
    return static_cast<int>(value);
}

TableForm::Entries TableForm::entriesFor(const std::optional<Table> &table)
{
    Entries e;
    // A new table starts with 4 seats; an existing one overwrites this below.
    e.capacity = QStringLiteral("4");
    if (table) {
        e.tableNumber = table->tableNumber;
        e.capacity = QString::number(table->capacity);
        e.tableInfo = table->tableInfo.value_or(QString());
        e.tableImage = table->tableImage;
    }
    return e;
}

bool TableForm::isUnchanged(const Table &table, const Entries &entries)
{
    const QString image = entries.tableImage.value_or(QString());
    return entries.tableNumber.trimmed() == table.tableNumber && capacityOf(entries.capacity) == table.capacity
        && entries.tableInfo.trimmed() == table.tableInfo.value_or(QString())
        && image == table.tableImage.value_or(QString());
}

std::optional<QString> TableForm::optionalText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

TableForm::Update TableForm::updateFor(const Table &table, const Entries &entries)
{
    auto keyFor = [](const QString &now, const std::optional<QString> &before) -> std::optional<QString> {
        // A non-empty value is sent even when it equals the old one.
        if (!now.isEmpty())
            return now;
        if (before && !before->isEmpty())
            return QString(QLatin1String(""));  // cleared by the user
        return std::nullopt;
    };
    Update u;
    u.tableNumber = normalizeTableNumber(entries.tableNumber);
    u.capacity = capacityOf(entries.capacity);
    u.tableInfo = keyFor(entries.tableInfo.trimmed(), table.tableInfo);
    u.tableImage = keyFor(entries.tableImage.value_or(QString()), table.tableImage);
    return u;
}

}  // namespace quorvel
