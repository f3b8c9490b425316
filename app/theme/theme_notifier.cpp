/*
 * Hands out one notifier, made on first use and never deleted.
 */
#include "app/theme/theme_notifier.h"

namespace quorvel {

ThemeNotifier &ThemeNotifier::instance()
{
    static ThemeNotifier *notifier = new ThemeNotifier;
    return *notifier;
}

}  // namespace quorvel
