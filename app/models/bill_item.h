#pragma once

#include <QString>
#include <QVariantMap>

namespace quorvel {

// One line of the bill being built on the point-of-sale screen: a record with
// string keys, held as a QVariantMap so that a value keeps the type it was
// written with (an integer quantity is told from 2.7, a numeric tax rate from
// the text "12").
//
// Keys (BillItemKey below):
//   "variant_id"      the line's key: the variant's id, else the product id
//   "product_id"      the product's id
//   "id"              the product id
//   "name"            text
//   "price"           number: the unit price charged
//   "quantity"        integer
//   "image"           text (address), may be absent
//   "variant_name"    text
//   "gst_percentage"  the tax rate in percent, a number or a text
// Lines taken over from an order being continued also carry:
//   "notes"           text
//   "order_item_id"   that order item's id
//   "original_quantity" its quantity when it was loaded
// Lines carry no "gst" key.
using BillItem = QVariantMap;

namespace BillItemKey {
inline const QString kVariantId = QStringLiteral("variant_id");
inline const QString kProductId = QStringLiteral("product_id");
inline const QString kId = QStringLiteral("id");
inline const QString kName = QStringLiteral("name");
inline const QString kPrice = QStringLiteral("price");
inline const QString kQuantity = QStringLiteral("quantity");
inline const QString kImage = QStringLiteral("image");
inline const QString kVariantName = QStringLiteral("variant_name");
inline const QString kGstPercentage = QStringLiteral("gst_percentage");
inline const QString kNotes = QStringLiteral("notes");
inline const QString kOrderItemId = QStringLiteral("order_item_id");
inline const QString kOriginalQuantity = QStringLiteral("original_quantity");
}  // namespace BillItemKey

}  // namespace quorvel
