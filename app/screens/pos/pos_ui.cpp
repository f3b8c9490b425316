/*
 * Builds the labels and icon buttons of the sales screens, so that their fonts and sizes are set
 * in one place.
 */
#include "app/screens/pos/pos_ui.h"

#include "app/widgets/app_icons.h"

#include <QFont>
#include <QLabel>
#include <QToolButton>

namespace quorvel::pos_ui {

QLabel *textLabel(const QString &text, int pixelSize, int weight, QWidget *parent, const QString &objectName)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    // Pixels, not points, so the size does not depend on the screen's DPI; the weight follows the
    // QFont scale, 400 normal and 700 bold.
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    if (!objectName.isEmpty())
        l->setObjectName(objectName);
    return l;
}

QToolButton *toolButton(QWidget *parent, const QString &objectName, const QString &tooltip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setToolTip(tooltip);
    b->setFixedSize(38, 38);
    b->setFont(AppIcons::font(20));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(false);
    return b;
}

}  // namespace quorvel::pos_ui
