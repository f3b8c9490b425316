#pragma once

#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace quorvel {

// Small pieces shared by the sales screens.
namespace pos_ui {

// A label in `parent` whose font has the given pixel size and weight; named
// `objectName` when one is given.
QLabel *textLabel(const QString &text, int pixelSize, int weight, QWidget *parent, const QString &objectName = {});

// A 38 × 38 icon button of the menu's toolbar and app bar, in `parent`.
QToolButton *toolButton(QWidget *parent, const QString &objectName, const QString &tooltip);

}  // namespace pos_ui
}  // namespace quorvel
