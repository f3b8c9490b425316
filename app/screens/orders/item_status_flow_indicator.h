#pragma once

#include <QString>

namespace quorvel {

// What the per-item control on an order card shows, and whether it takes a
// tap. A tap shows "Served" at once; the card marks the item as updating
// until the change is answered, and once it is answered the control shows
// the item's real status again (still "served" when the change went through,
// the old status when it was refused).
class ItemStatusFlowIndicator {
public:
    enum class Display { Cancelled, Served, Active, Inactive, Updating };

    explicit ItemStatusFlowIndicator(QString itemStatus = QStringLiteral("placed")) : m_itemStatus(itemStatus), m_current(std::move(itemStatus)) {}

    Display display(const QString &orderStatus, bool isUpdating) const;
    // A tap: true when it is taken (the caller then sends "served").
    bool tap(const QString &orderStatus, bool isUpdating);
    // New inputs from the card. A changed item status always wins; so does the
    // end of an update, which withdraws an optimistic "served" that the
    // holder did not confirm.
    void update(const QString &itemStatus, bool isUpdating);

    const QString &currentStatus() const { return m_current; }

private:
    QString m_itemStatus;
    QString m_current;
    bool m_wasUpdating = false;
};

}  // namespace quorvel
