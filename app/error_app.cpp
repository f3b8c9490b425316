/*
 * Builds a fixed failure screen once, in the constructor: an icon, a title and a hint stacked in
 * one vertical layout. The widgets are parented to this one, so Qt deletes them with it.
 */
#include "app/error_app.h"

#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/widgets/app_icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

ErrorApp::ErrorApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("errorApp"));
    // A QWidget subclass doesn't paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector uses the object name set above, so the background applies to this widget and
    // isn't inherited by the labels.
    setStyleSheet(QStringLiteral("QWidget#errorApp { background: %1; }")
                      .arg(cssColor(AppColors::getBackgroundColor(Brightness::Light))));
    auto *col = new QVBoxLayout(this);
    // Matches the stretch at the end; the two equal shares keep the group vertically centred.
    col->addStretch(1);
    auto *icon = AppIcons::label(AppIcons::error, 64, QColor(0xF4, 0x43, 0x36), this);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto *title = new QLabel(QStringLiteral("App Initialization Failed"), this);
    title->setObjectName(QStringLiteral("errorTitle"));
    QFont tf(QStringLiteral("Inter"));
    tf.setPixelSize(24);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppColors::getTextPrimaryColor(Brightness::Light))));
    col->addWidget(title, 0, Qt::AlignHCenter);
    col->addSpacing(8);
    auto *hint = new QLabel(QStringLiteral("Please restart the app"), this);
    hint->setObjectName(QStringLiteral("errorHint"));
    QFont hf(QStringLiteral("Inter"));
    hf.setPixelSize(16);
    hint->setFont(hf);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(QColor(0x9E, 0x9E, 0x9E))));
    col->addWidget(hint, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

}  // namespace quorvel
