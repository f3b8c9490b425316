/*
 * Lays out one printer as a badge, a text column and an empty slot at the right, and turns a left
 * mouse release on it into clicked(). The constructor reads the printer once, so a changed printer
 * needs a new row. Callers add their own controls and lines through the two layouts the row keeps.
 */
#include "app/screens/printing/printer_row.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quorvel {

QString PrinterRow::portText(const DiscoveredThermalPrinter &printer)
{
    QString text = QStringLiteral("USB");
    // A missing port and an empty one both leave plain "USB", so no bullet is left dangling; a
    // port "COM3" gives "USB • COM3".
    if (printer.port && !printer.port->isEmpty())
        text += QStringLiteral(" • ") + *printer.port;
    return text;
}

PrinterRow::PrinterRow(const DiscoveredThermalPrinter &printer, ConnectedMark mark, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("printerRow"));
    setProperty("address", printer.address);
    setCursor(Qt::PointingHandCursor);
    const QColor state = printer.isConnected ? AppColors::success() : AppColors::warning();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    auto *badge = AppIcons::label(AppIcons::usb, 24, state, this);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px;")
                             .arg(cssColor(AppColors::withOpacity(state, 0.1)), cssColor(state)));
    row->addWidget(badge);

    auto *text = new QVBoxLayout;
    m_details = text;
    text->setSpacing(2);
    auto *name = new QLabel(printer.name, this);
    name->setObjectName(QStringLiteral("printerName"));
    AppTextStyles::body().withThemeColor(ThemeTextRole::Primary).withWeight(600).applyTo(name);
    text->addWidget(name);
    auto *portLine = new QHBoxLayout;
    portLine->setSpacing(4);
    portLine->addWidget(AppIcons::label(AppIcons::usb, 14, ThemeTextRole::Secondary, this));
    auto *port = new QLabel(portText(printer), this);
    port->setObjectName(QStringLiteral("printerPort"));
    port->setWordWrap(true);
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(port);
    portLine->addWidget(port, 1);
    text->addLayout(portLine);
    // With ByCaller the line is left out even for a connected printer, so the state is not shown
    // twice.
    if (printer.isConnected && mark == ConnectedMark::OwnLine) {
        auto *connected = new QLabel(QStringLiteral("✓ Connected"), this);
        connected->setObjectName(QStringLiteral("printerConnected"));
        AppTextStyles::caption().withColor(AppColors::success()).applyTo(connected);
        text->addWidget(connected);
    }
    row->addLayout(text, 1);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(4);
    row->addLayout(m_trailing);
}

void PrinterRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The row still receives the release after a press is dragged off it, so the position check
    // keeps that from counting as a click. The base handler uses the row after the signal, so a
    // slot must not delete it directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

}  // namespace quorvel
