#pragma once

#include <QProxyStyle>

namespace quorvel {

// A style whose text fields draw no text cursor (for one-character boxes
// whose border already shows where typing goes).
class HiddenCaretStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit HiddenCaretStyle(QObject *parent = nullptr);
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};

}  // namespace quorvel
