/*
 * Measures a widget's top-level window; null gives -1 by -1, hence narrow.
 */
#include "app/utils/screen_utils.h"

#include <QWidget>

namespace quorvel {

QSize ScreenUtils::getScreenSize(const QWidget *widget)
{
    if (!widget)
        return {};
    return widget->window()->size();
}

}  // namespace quorvel
