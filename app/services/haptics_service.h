#pragma once

#include <QCoro/QCoroTask>
#include <memory>

namespace quorvel {

// The platform's vibration and haptic feedback. The desktop has none: it
// reports that it cannot vibrate without asking any device.
class HapticsPlatform {
public:
    enum class Vibration { Light, Medium, Warning, Error, Selection };
    enum class Feedback { LightImpact, MediumImpact, HeavyImpact, SelectionClick };

    virtual ~HapticsPlatform() = default;
    virtual bool isPhonePlatform() const = 0;
    // May throw.
    virtual QCoro::Task<bool> hasVibrator() = 0;
    // May throw; then the fallback feedback is given instead.
    virtual QCoro::Task<void> vibrate(Vibration kind) = 0;
    virtual QCoro::Task<void> feedback(Feedback kind) = 0;
};

// Tactile feedback for a fixed set of events. Enabled only where the device
// can vibrate; on the desktop every event returns at once. Never throws.
class HapticsService {
public:
    static HapticsService &instance();
    explicit HapticsService(std::unique_ptr<HapticsPlatform> platform);

    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }
    bool isEnabled() const { return m_enabled; }

    QCoro::Task<void> addItemToCart();
    QCoro::Task<void> removeItemFromCart();
    QCoro::Task<void> buttonTap();
    QCoro::Task<void> menuItemTap();
    QCoro::Task<void> navigationTap();
    QCoro::Task<void> orderStatusChange();
    QCoro::Task<void> notificationReceived();
    QCoro::Task<void> errorAction();

    // Fire-and-forget form for UI handlers that need not wait.
    static void fire(QCoro::Task<void> (HapticsService::*event)());

private:
    QCoro::Task<void> event(HapticsPlatform::Vibration vibration, HapticsPlatform::Feedback fallback);

    std::unique_ptr<HapticsPlatform> m_platform;
    bool m_initialized = false;
    bool m_enabled = true;
};

}  // namespace quorvel
