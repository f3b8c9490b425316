// SystemAppearance against a settings portal played by the test, on a private
// session bus started by the test.
#include "engine/system_appearance.h"
#include "tests/host/fake_settings_portal.h"
#include "tests/host/private_bus.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <memory>

using namespace quorvel::test;
using quorvel::SystemAppearance;
using Scheme = SystemAppearance::ColorScheme;

namespace {
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// How long a test listens to be sure that nothing arrives.
constexpr int kQuietMs = 300;
// A wait for an expected signal ends as soon as the signal arrives, so only a failing test spends
// this whole time.
constexpr int kSignalTimeoutMs = 10000;

// The bus adds a subscription asynchronously, so a change sent right after a
// SystemAppearance is made may reach the bus before the subscription does.
// Sends `value` until the first change signal arrives.
bool emitUntilSeen(FakeSettingsPortal &portal, uint value, QSignalSpy &spy)
{
    const int before = spy.count();
    // 10000 / 100 gives 100 tries of at most 100 ms of waiting each, so the give-up time stays
    // close to kSignalTimeoutMs.
    for (int tries = 0; tries < kSignalTimeoutMs / 100; ++tries) {
        portal.emitSettingChanged(kNamespace, kKey, QVariant::fromValue(value));
        // spy.wait() reports only signals that arrive while it waits, so one that is already
        // counted has to be looked for first, or the value would be sent once more for nothing.
        if (spy.count() > before || spy.wait(100))
            return true;
    }
    return false;
}
}  // namespace

// Gives each test its own bus and its own client connection to it. No portal is started here: a
// test calls startPortal() when it wants one, which lets other tests begin without it.
class SystemAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUORVEL_REQUIRE_REAL_PART(PrivateBus::isInstalled(), "dbus-daemon");
        m_bus = std::make_unique<PrivateBus>();
        // A fatal failure in SetUp also keeps the test body from running, so the bodies may rely
        // on a running bus and a connected m_client.
        ASSERT_TRUE(m_bus->isRunning());
        m_client = QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("appearance-client"));
        ASSERT_TRUE(m_client.isConnected());
    }

    void TearDown() override
    {
        // Qt keeps connections by name for the whole process. The name has to be given up here, or
        // the next test's connectToBus() would get this connection, to a bus that is gone, instead
        // of a new one.
        QDBusConnection::disconnectFromBus(QStringLiteral("appearance-client"));
    }

    // The caller owns the portal. Held as a local of the test body, it is destroyed before
    // TearDown() runs and before m_bus goes. An invalid `value` stands for a portal without the
    // setting.
    std::unique_ptr<FakeSettingsPortal> startPortal(const QVariant &value)
    {
        auto portal = std::make_unique<FakeSettingsPortal>(m_bus->address());
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(portal->isRegistered());
        portal->setColorScheme(value);
        return portal;
    }

    std::unique_ptr<PrivateBus> m_bus;
    // QDBusConnection has no default constructor; the empty name gives an unconnected placeholder
    // until SetUp() assigns the real one. Declared after m_bus, it is destroyed before it.
    QDBusConnection m_client{QString()};
};

TEST_F(SystemAppearanceTest, ReadsTheSchemeAtStart)
{
    struct Case {
        const char *label;
        QVariant portalValue;  // invalid: the portal has no such setting
        Scheme expected;
    };
    // The text "1" shows that the type counts as well as the content: converted to a number it
    // would read as dark.
    const Case cases[] = {
        {"1 prefers dark", QVariant::fromValue(1u), Scheme::Dark},
        {"2 prefers light", QVariant::fromValue(2u), Scheme::Light},
        {"0 has no preference", QVariant::fromValue(0u), Scheme::Unknown},
        {"an unknown value", QVariant::fromValue(7u), Scheme::Unknown},
        {"setting not found", QVariant(), Scheme::Unknown},
        {"a text instead of a number", QVariant(QStringLiteral("1")), Scheme::Unknown},
    };
    auto portal = startPortal(QVariant());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        portal->setColorScheme(c.portalValue);
        // Made anew for each case, after the portal has been given that case's value, because the
        // scheme found at construction is what is tested.
        SystemAppearance appearance(m_client);
        EXPECT_EQ(appearance.colorScheme(), c.expected);
    }
}

TEST_F(SystemAppearanceTest, FollowsSettingChanged)
{
    auto portal = startPortal(QVariant::fromValue(1u));
    SystemAppearance appearance(m_client);
    ASSERT_EQ(appearance.colorScheme(), Scheme::Dark);
    QSignalSpy spy(&appearance, &SystemAppearance::colorSchemeChanged);

    ASSERT_TRUE(emitUntilSeen(*portal, 2u, spy));
    // emitUntilSeen() may have sent 2 several times, but only the first one changes the scheme, so
    // the spy must hold exactly one signal.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Scheme>(), Scheme::Light);
    EXPECT_EQ(appearance.colorScheme(), Scheme::Light);

    // Other settings, and the same scheme again, change nothing; the switch
    // back to dark that follows them is the only further signal.
    portal->emitSettingChanged(QStringLiteral("org.gnome.desktop.interface"), kKey, QVariant::fromValue(1u));
    portal->emitSettingChanged(kNamespace, QStringLiteral("accent-color"), QVariant::fromValue(1u));
    portal->emitSettingChanged(kNamespace, kKey, QVariant(QStringLiteral("1")));
    portal->emitSettingChanged(kNamespace, kKey, QVariant::fromValue(2u));
    // The bus delivers one sender's messages in order, so the arrival of this change also shows
    // that the four before it had their turn, without a wait for silence.
    portal->emitSettingChanged(kNamespace, kKey, QVariant::fromValue(1u));
    ASSERT_TRUE(spy.wait(kSignalTimeoutMs));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).value<Scheme>(), Scheme::Dark);

    portal->emitSettingChanged(kNamespace, kKey, QVariant::fromValue(0u));
    ASSERT_TRUE(spy.wait(kSignalTimeoutMs));
    EXPECT_EQ(spy.at(2).at(0).value<Scheme>(), Scheme::Unknown);
    EXPECT_EQ(appearance.refresh(), Scheme::Unknown);
}

TEST_F(SystemAppearanceTest, WithoutAPortalStaysUnknown)
{
    SystemAppearance appearance(m_client);
    QSignalSpy spy(&appearance, &SystemAppearance::colorSchemeChanged);
    EXPECT_EQ(appearance.colorScheme(), Scheme::Unknown);
    EXPECT_EQ(appearance.refresh(), Scheme::Unknown);

    // A client under another name saying "dark" is not the portal.
    FakeSettingsPortal impostor(m_bus->address(), QStringLiteral("org.example.NotThePortal"));
    ASSERT_TRUE(impostor.isRegistered());
    impostor.emitSettingChanged(kNamespace, kKey, QVariant::fromValue(1u));
    // Nothing can announce that no signal will come, so a fixed time has to pass. qWait() keeps
    // handling events meanwhile, so a wrongly accepted signal would reach the spy.
    QTest::qWait(kQuietMs);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(appearance.colorScheme(), Scheme::Unknown);
}

TEST_F(SystemAppearanceTest, PicksUpAPortalThatStartsLater)
{
    SystemAppearance appearance(m_client);
    ASSERT_EQ(appearance.colorScheme(), Scheme::Unknown);
    QSignalSpy spy(&appearance, &SystemAppearance::colorSchemeChanged);
    auto portal = startPortal(QVariant::fromValue(2u));
    // The portal starts with 2 (light) and then sends 1, so dark cannot come from the value it
    // started with.
    ASSERT_TRUE(emitUntilSeen(*portal, 1u, spy));
    EXPECT_EQ(appearance.colorScheme(), Scheme::Dark);
    EXPECT_EQ(appearance.refresh(), Scheme::Dark);
}

// Stands outside the fixture because it needs no dbus-daemon, and so can run where none is
// installed.
TEST(SystemAppearanceNoBus, StaysUnknownWithoutABus)
{
    const QString name = QStringLiteral("appearance-no-bus");
    QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/quorvel-bus"), name);
    ASSERT_FALSE(none.isConnected());
    SystemAppearance appearance(none);
    QSignalSpy spy(&appearance, &SystemAppearance::colorSchemeChanged);
    EXPECT_EQ(appearance.colorScheme(), Scheme::Unknown);
    EXPECT_EQ(appearance.refresh(), Scheme::Unknown);
    EXPECT_EQ(spy.count(), 0);
    QDBusConnection::disconnectFromBus(name);
}
