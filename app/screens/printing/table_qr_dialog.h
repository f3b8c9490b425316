#pragma once

#include "app/models/table.h"

#include <QString>

class QWidget;

namespace quorvel {

class ModalOverlay;

// The QR code of one table as a printable card, saved as a one-page PDF.
// Opened (dismissible by a tap outside) only when the organization slug is known.
class TableQrDialog {
public:
    TableQrDialog() = delete;

    static ModalOverlay *open(QWidget *anchor, const Table &table, const QString &organizationSlug);
};

}  // namespace quorvel
