/*
 * Swaps an item's short text into the style option just before the closed box is drawn, leaving
 * the item itself unchanged.
 */
#include "app/widgets/short_text_combo_box.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace quorvel {

ShortTextComboBox::ShortTextComboBox(QWidget *parent) : QComboBox(parent) {}

QString ShortTextComboBox::closedText() const
{
    // With nothing selected the data is invalid and currentText() is used; a short text that is
    // set but empty still counts.
    const QVariant shortText = itemData(currentIndex(), ShortTextRole);
    return shortText.isValid() ? shortText.toString() : currentText();
}

void ShortTextComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    p.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    if (itemData(currentIndex(), ShortTextRole).isValid()) {
        opt.currentText = closedText();
        opt.currentIcon = QIcon();
    }
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

}  // namespace quorvel
