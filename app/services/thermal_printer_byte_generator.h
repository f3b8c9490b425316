#pragma once

#include "app/models/bill_receipt.h"
#include "app/models/kitchen_ticket.h"
#include "app/models/receipt_organization.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

class QNetworkAccessManager;

namespace quorvel {

// The three printed documents as ESC/POS byte streams for a 58 mm printer:
// the customer's bill, the kitchen order ticket and the printer test page.
// Each throws PrintError with its own prefix ("Error generating bill bytes: ",
// "Error generating KOT bytes: ", "Error generating test page bytes: ") and
// returns no partial bytes.
class ThermalPrinterByteGenerator {
public:
    // Downloads the organization's logo (when one is stored), then lays out
    // the bill. A logo that cannot be had leaves the bill without one.
    static QCoro::Task<QByteArray> generateBillBytes(BillReceipt bill, ReceiptOrganization organization, QNetworkAccessManager &network);
    // Lays out the bill with an already prepared (dithered) logo, or none.
    static QByteArray generateBillBytes(const BillReceipt &bill, const ReceiptOrganization &organization, const std::optional<QImage> &logo);

    static QByteArray generateKotBytes(const KitchenTicket &ticket);
    static QByteArray generateTestPageBytes(const std::optional<QString> &organizationName);

    // The organization's name, logo, bill footer and GST number as stored in
    // the preferences (the store must be open).
    static ReceiptOrganization organizationFromPreferences();

    // The host name of the product web site printed at the foot of a bill.
    static QString websiteHost();
};

}  // namespace quorvel
