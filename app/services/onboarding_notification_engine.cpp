/*
 * Plans a fixed series of onboarding notifications and hands them to the desktop notifier one by
 * one. scheduleOnboardingNotifications() sets up the store and the notifier on demand, stops early
 * when a stored flag says the series was already scheduled or is switched off, and otherwise asks
 * dueTime() for the moment of each entry in series(). Dismissed and left-out entries are skipped,
 * and one that fails is logged without stopping the rest. The stored "scheduled" flag is written
 * last and keeps a later run from scheduling the series twice.
 */
#include "app/services/onboarding_notification_engine.h"

#include "app/utils/clock.h"
#include "app/utils/log.h"
#include "app/utils/storage_manager.h"

namespace quorvel {

OnboardingNotificationEngine::OnboardingNotificationEngine(DesktopNotifier &notifier, StorageManager &store)
    : m_notifier(notifier), m_store(store)
{
}

const std::vector<OnboardingNotificationEngine::Config> &OnboardingNotificationEngine::series()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid. The values after the priority are the day offset, the minute offset and whether the
    // entry repeats. The key also ends the name of the dismissal flag, as in
    // notification_dismissed_welcome, so renaming a key loses the dismissal stored under it.
    static const std::vector<Config> kSeries{
        {10001, QStringLiteral("welcome"), QStringLiteral("🎉 Welcome to Quorvel!"),
         QStringList{QStringLiteral("Discover powerful features:"), QStringLiteral("• Table-wise QR Code ordering"),
                     QStringLiteral("• Voice alerts for new orders"), QStringLiteral("• Expense tracking"),
                     QStringLiteral("• Inventory management"), QStringLiteral("• Sales reports & analytics"),
                     QStringLiteral("• Thermal printing support"), QString(), QStringLiteral("Tap to explore!")}
             .join(QLatin1Char('\n')),
         NotificationPriority::High, 0, 5, false},
        {10002, QStringLiteral("table_qr"), QStringLiteral("📱 Table-wise QR Code System"),
         QStringLiteral("Let customers order directly from their tables! Tap to learn how"), NotificationPriority::Medium, 1, 0, false},
        {10003, QStringLiteral("voice_alert"), QStringLiteral("🔊 Voice Alerts for New Orders"),
         QStringLiteral("Never miss an order! Enable voice announcements - \"New order came with [items]\""), NotificationPriority::Medium, 2,
         0, false},
        {10004, QStringLiteral("expense"), QStringLiteral("💰 Track Your Expenses"),
         QStringLiteral("Keep your finances organized with our built-in expense recorder"), NotificationPriority::Low, 3, 0, false},
        {10005, QStringLiteral("inventory"), QStringLiteral("📦 Inventory Management"),
         QStringLiteral("Manage stock levels and get low-stock alerts automatically"), NotificationPriority::Low, 5, 0, false},
        {10006, QStringLiteral("sales_reports"), QStringLiteral("📊 Detailed Sales Reports"),
         QStringLiteral("View daily, weekly, and monthly insights to grow your business"), NotificationPriority::Low, 7, 0, false},
        {10007, QStringLiteral("weekly_engagement"), QStringLiteral("⭐ You're doing great!"),
         QStringLiteral("Check your weekly performance and discover tips"), NotificationPriority::Low, 7, 0, true},
    };
    return kSeries;
}

std::optional<QDateTime> OnboardingNotificationEngine::dueTime(const Config &config, const QDateTime &start, const QDateTime &now)
{
    // Whole calendar days, so 10:00 stays 10:00 across a daylight-saving change.
    const QDateTime shifted = start.addDays(config.dayOffset).addSecs(60LL * config.minuteOffset);
    // Only the date of the shifted time is used, so the minute offset matters just when it crosses
    // midnight: 23:57 plus 5 minutes gives 10:00 on the next day.
    QDateTime due(shifted.date(), QTime(10, 0), Qt::LocalTime);
    // Saturday and Sunday are days 6 and 7 in Qt, so this loop stops on Monday.
    if (config.priority == NotificationPriority::Low) {
        while (due.date().dayOfWeek() >= Qt::Saturday)
            due = due.addDays(1);
    }
    // With offset 0, a start at 15:00 has missed today's 10:00 and moves to tomorrow, while a
    // start at 09:00 keeps today.
    if (due < now)
        due = due.addDays(1);
    // The division drops part days. A low entry with offset 7 started on Sunday at 11:00 moves to
    // Monday 10:00, 7 days 23 hours later, and stays; started at 09:00 it comes to 8 days 1 hour
    // and is left out unless it repeats.
    const qint64 days = start.msecsTo(due) / (24LL * 60 * 60 * 1000);
    if (!config.repeating && days > 7)
        return std::nullopt;
    return due;
}

QCoro::Task<void> OnboardingNotificationEngine::initialize()
{
    if (m_initialized)
        co_return;
    // An exception from the store reaches the caller and leaves the flag unset, so a later call
    // starts over.
    co_await m_store.initialize();
    try {
        co_await m_notifier.initialize();
    } catch (const std::exception &e) {
        // The notifier's own callback stays; a failure here leaves the
        // series to fail one by one when it is scheduled.
        log::warning(QStringLiteral("Desktop notifications could not be set up: %1").arg(QString::fromUtf8(e.what())));
    }
    // Also set after a notifier failure, so later calls do not repeat the set-up.
    m_initialized = true;
}

QCoro::Task<void> OnboardingNotificationEngine::scheduleOnboardingNotifications()
{
    if (!m_initialized)
        co_await initialize();
    co_await m_store.initialize();
    if (m_store.getBool(QStringLiteral("onboarding_notifications_scheduled")).value_or(false))
        co_return;
    if (m_store.getBool(QStringLiteral("notification_engine_all_disabled")).value_or(false))
        co_return;
    // The second request is made only when the first gives false. Leaving here stores nothing, so
    // a later call can try again.
    if (!co_await requestPermissions() && !co_await requestPermissions())
        co_return;
    // One reading serves as the stored start date and as the start for all entries, so their
    // offsets count from the same moment.
    const Timestamp now = Clock::current().now();
    const QDateTime start = now.toDateTime().toLocalTime();
    co_await m_store.saveString(QStringLiteral("onboarding_start_date"), now.toIso8601Local());
    for (const auto &config : series()) {
        if (m_store.getBool(QStringLiteral("notification_dismissed_") + config.key).value_or(false))
            continue;
        try {
            // The clock is read afresh because the awaited schedule() calls before this one may
            // have taken time.
            const auto due = dueTime(config, start, Clock::current().now().toDateTime().toLocalTime());
            if (!due)
                continue;
            co_await m_notifier.schedule(config.id, config.title, config.body, *due);
        } catch (const std::exception &e) {
            log::warning(QStringLiteral("Onboarding notification %1 was not scheduled: %2").arg(config.key, QString::fromUtf8(e.what())));
        }
    }
    // Reached even when some entries failed or were left out; a later run does not pick those up.
    co_await m_store.saveBool(QStringLiteral("onboarding_notifications_scheduled"), true);
}

}  // namespace quorvel
