/*
 * Sends each tactile event through one guarded path that first tries a vibration and then a
 * simpler feedback. initialize decides from the platform whether events do anything; event reads
 * that decision on each call. The shared instance uses a desktop platform whose calls complete
 * without doing anything, while another platform can be passed to the constructor.
 */
#include "app/services/haptics_service.h"

namespace quorvel {

namespace {
// The desktop: no vibrator, and nothing is asked of any device.
class DesktopHaptics final : public HapticsPlatform {
public:
    bool isPhonePlatform() const override { return false; }
    QCoro::Task<bool> hasVibrator() override { co_return false; }
    QCoro::Task<void> vibrate(Vibration) override { co_return; }
    QCoro::Task<void> feedback(Feedback) override { co_return; }
};
}  // namespace

HapticsService &HapticsService::instance()
{
    static HapticsService service(std::make_unique<DesktopHaptics>());
    return service;
}

HapticsService::HapticsService(std::unique_ptr<HapticsPlatform> platform) : m_platform(std::move(platform)) {}

// Settles whether events are passed on. A platform that is not a phone is switched off without
// being asked for a vibrator.
QCoro::Task<void> HapticsService::initialize()
{
    if (m_initialized)
        co_return;
    if (!m_platform->isPhonePlatform()) {
        m_enabled = false;
        m_initialized = true;
        co_return;
    }
    bool failed = false;
    bool can = false;
    try {
        can = co_await m_platform->hasVibrator();
    } catch (...) {
        failed = true;
    }
    if (failed) {
        // A failed query switches the feedback off but leaves m_initialized false, so a later
        // initialize asks the device again.
        m_enabled = false;
        co_return;
    }
    m_enabled = can;
    m_initialized = true;
}

QCoro::Task<void> HapticsService::event(HapticsPlatform::Vibration vibration, HapticsPlatform::Feedback fallback)
{
    if (!m_enabled)
        co_return;
    // C++ does not allow co_await inside a catch handler, so the failure is noted in a flag and
    // the fallback is awaited after the block.
    bool failed = false;
    try {
        co_await m_platform->vibrate(vibration);
    } catch (...) {
        failed = true;
    }
    if (!failed)
        co_return;
    // A failing fallback is swallowed too, so a missing vibration never disturbs the action that
    // caused it.
    try {
        co_await m_platform->feedback(fallback);
    } catch (...) {
    }
}

using V = HapticsPlatform::Vibration;
using F = HapticsPlatform::Feedback;

QCoro::Task<void> HapticsService::addItemToCart() { return event(V::Light, F::LightImpact); }
QCoro::Task<void> HapticsService::removeItemFromCart() { return event(V::Warning, F::HeavyImpact); }
QCoro::Task<void> HapticsService::buttonTap() { return event(V::Light, F::LightImpact); }
QCoro::Task<void> HapticsService::menuItemTap() { return event(V::Light, F::LightImpact); }
QCoro::Task<void> HapticsService::navigationTap() { return event(V::Selection, F::SelectionClick); }
QCoro::Task<void> HapticsService::orderStatusChange() { return event(V::Selection, F::SelectionClick); }
QCoro::Task<void> HapticsService::notificationReceived() { return event(V::Medium, F::MediumImpact); }
QCoro::Task<void> HapticsService::errorAction() { return event(V::Error, F::HeavyImpact); }

void HapticsService::fire(QCoro::Task<void> (HapticsService::*ev)())
{
    // The task runs eagerly; on the desktop it completes before returning.
    auto task = (instance().*ev)();
    // Dropping the task object does not cancel a QCoro coroutine that is still suspended; it runs
    // on to its end.
    Q_UNUSED(task);
}

}  // namespace quorvel
