/*
 * Keeps a shown status beside the item's real one: tap() sets it to served before any answer, and
 * update() brings it back in line.
 */
#include "app/screens/orders/item_status_flow_indicator.h"

namespace quorvel {

ItemStatusFlowIndicator::Display ItemStatusFlowIndicator::display(const QString &orderStatus, bool isUpdating) const
{
    if (m_current == QLatin1String("cancelled"))
        return Display::Cancelled;
    if (m_current == QLatin1String("served"))
        return Display::Served;
    // Tested after served, so an item just tapped keeps showing Served while its request is out.
    if (isUpdating)
        return Display::Updating;
    const bool active = orderStatus == QLatin1String("accepted") || orderStatus == QLatin1String("paid");
    return active ? Display::Active : Display::Inactive;
}

bool ItemStatusFlowIndicator::tap(const QString &orderStatus, bool isUpdating)
{
    if (display(orderStatus, isUpdating) != Display::Active)
        return false;
    m_current = QStringLiteral("served");
    // The change is out from now on; its end re-reads the item's status.
    m_wasUpdating = true;
    return true;
}

void ItemStatusFlowIndicator::update(const QString &itemStatus, bool isUpdating)
{
    const bool finished = m_wasUpdating && !isUpdating;
    if (itemStatus != m_itemStatus || finished)
        m_current = itemStatus;
    // Stored last, because the comparisons above need the values of the previous call.
    m_itemStatus = itemStatus;
    m_wasUpdating = isUpdating;
}

}  // namespace quorvel
