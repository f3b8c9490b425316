/*
 * Answers zero for the text cursor width and leaves the other metrics to the style it wraps.
 */
#include "app/widgets/hidden_caret_style.h"

namespace quorvel {

HiddenCaretStyle::HiddenCaretStyle(QObject *parent) : QProxyStyle()
{
    setParent(parent);
}

int HiddenCaretStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_TextCursorWidth)
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

}  // namespace quorvel
