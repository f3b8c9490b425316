#pragma once

#include <QObject>

namespace quorvel {

// Tells screens that a theme has been applied (mode or primary colour
// changed), so they can restyle what they drew with fixed colours.
class ThemeNotifier : public QObject {
    Q_OBJECT
public:
    static ThemeNotifier &instance();

signals:
    void themeApplied();
};

}  // namespace quorvel
