#include "app/screens/pos/pos_ui.h"

#include <QFont>
#include <QLabel>

namespace quorvel::pos_ui {

QLabel *textLabel(const QString &text, int pixelSize, int weight, QWidget *parent, const QString &objectName)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    if (!objectName.isEmpty())
        l->setObjectName(objectName);
    return l;
}

}  // namespace quorvel::pos_ui
