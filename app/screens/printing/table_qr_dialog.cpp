#include "app/screens/printing/table_qr_dialog.h"

#include "app/screens/printing/preview_placeholder.h"

namespace quorvel {

ModalOverlay *TableQrDialog::open(QWidget *anchor, const Table &table, const QString &)
{
    return openPreviewPlaceholder(anchor, QStringLiteral("Table %1 QR Code").arg(table.tableNumber), {});
}

}  // namespace quorvel
