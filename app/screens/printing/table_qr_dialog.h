#pragma once

#include "app/models/table.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QString>
#include <optional>

class QLabel;
class QPushButton;

namespace quorvel {

class BusyIndicator;
class ModalOverlay;
class QrCodeView;

// The QR code of one table as a printable card; "Download PDF" saves the card
// as a one-page A4 sheet in the user's Downloads folder. Opened (dismissible
// by a tap outside) only when the organization slug is known.
class TableQrDialog : public QFrame {
    Q_OBJECT
public:
    TableQrDialog(Table table, QString organizationSlug, QWidget *parent = nullptr);

    static ModalOverlay *open(QWidget *anchor, const Table &table, const QString &organizationSlug);

    QString qrContent() const { return m_content; }
    bool isSaving() const { return m_saving; }
    // The symbol drawn at a pixel ratio of 4 (864 × 864); none on failure.
    std::optional<QImage> captureQrCode() const;
    // The "Download PDF" action; resolves with the saved path (empty on failure).
    QCoro::Task<QString> saveQrCode();

signals:
    void closeRequested();
    void saved(const QString &path);

private:
    QCoro::Task<std::optional<QString>> restaurantName() const;
    void setSaving(bool saving);

    Table m_table;
    QString m_slug;
    QString m_content;
    bool m_saving = false;
    QPointer<QrCodeView> m_qrView;
    QPointer<QLabel> m_nameLabel;
    QPointer<QPushButton> m_downloadButton;
    QPointer<BusyIndicator> m_spinner;
};

}  // namespace quorvel
