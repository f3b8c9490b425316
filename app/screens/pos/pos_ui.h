#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace quorvel {

// Small pieces shared by the sales screens.
namespace pos_ui {

// A label in `parent` whose font has the given pixel size and weight; named
// `objectName` when one is given.
QLabel *textLabel(const QString &text, int pixelSize, int weight, QWidget *parent, const QString &objectName = {});

}  // namespace pos_ui
}  // namespace quorvel
