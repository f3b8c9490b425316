/*
 * Builds three pages into one stacked widget and shows one at a time: a busy ring with text, a
 * scrolling column of rows, and an empty notice. The owner feeds the column through appendRow and
 * clearRows and picks the page with showFace, which turns a Face into a page index. Both row
 * methods rely on the stretch that the constructor leaves at the end of the column.
 */
#include "app/screens/printing/printer_list_stack.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

namespace {
constexpr char16_t kPrintDisabled = 0xe9cf;  // a crossed-out printer
}

PrinterListStack::PrinterListStack(int emptyIconSize, int rowSpacing, QWidget *parent) : QStackedWidget(parent)
{
    auto *busy = new QWidget(this);
    auto *busyCol = new QVBoxLayout(busy);
    busyCol->addStretch(1);
    auto *ring = new BusyIndicator(busy);
    ring->setColor(AppColors::primary());
    busyCol->addWidget(ring, 0, Qt::AlignHCenter);
    m_busyText = new QLabel(busy);
    m_busyText->setObjectName(QStringLiteral("busyText"));
    m_busyText->setAlignment(Qt::AlignCenter);
    busyCol->addWidget(m_busyText);
    busyCol->addStretch(1);
    // Pages are added in the order of the Face values: busy is index 0, the list 1, the empty
    // notice 2. Another order would make showFace show the wrong page.
    addWidget(busy);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    m_rows = new QVBoxLayout(holder);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(rowSpacing);
    m_rows->addStretch(1);
    scroll->setWidget(holder);
    addWidget(scroll);

    auto *empty = new QWidget(this);
    auto *emptyCol = new QVBoxLayout(empty);
    emptyCol->addStretch(1);
    emptyCol->addWidget(AppIcons::label(kPrintDisabled, emptyIconSize, AppColors::getTextTertiaryColor(), empty), 0,
                        Qt::AlignHCenter);
    auto *none = new QLabel(QStringLiteral("No printers found"), empty);
    none->setObjectName(QStringLiteral("emptyTitle"));
    none->setAlignment(Qt::AlignCenter);
    AppTextStyles::heading4().withThemeColor(ThemeTextRole::Primary).applyTo(none);
    emptyCol->addWidget(none);
    m_emptyExtras = new QVBoxLayout;
    emptyCol->addLayout(m_emptyExtras);
    emptyCol->addStretch(2);
    addWidget(empty);
}

void PrinterListStack::clearRows()
{
    // The last item is the stretch that keeps the rows at the top.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        // Deleting a layout item leaves its widget alive, so the row has to be deleted as well.
        delete item->widget();
        delete item;
    }
}

QLabel *PrinterListStack::addEmptyText(const QString &objectName, const QString &text, const TextStyle &style)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    style.applyTo(label);
    m_emptyExtras->addWidget(label);
    return label;
}

void PrinterListStack::appendRow(QWidget *row)
{
    // The stretch sits at count() - 1 and the row goes just before it: with three rows the count
    // is 4, so the new one lands at index 3.
    m_rows->insertWidget(m_rows->count() - 1, row);
}

}  // namespace quorvel
