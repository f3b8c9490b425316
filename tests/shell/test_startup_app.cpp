// The real start-up steps against a stand-in engine: no document database,
// no network, no remote configuration. The cloud steps fail quietly and the
// splash screen is still the first screen.
#include "app/root_view.h"
#include "app/screens/splash_screen.h"
#include "app/startup_sequence.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/navigator.h"
#include "engine/engine_api.h"
#include "engine/plugin_registry.h"
#include "engine/system_appearance.h"
#include "tests/shell/wait.h"
#include "tests/support/test_env.h"

#include <QDBusConnection>
#include <QPointer>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

class StandInEngine final : public EngineApi {
public:
    StandInEngine() : m_appearance(QDBusConnection(QStringLiteral("none"))) {}
    PluginRegistry &plugins() override { return m_plugins; }
    const std::vector<std::string> &entryArguments() const override { return m_args; }
    QString assetsPath() const override { return {}; }
    void mountRoot(QWidget *root) override
    {
        ++mounts;
        mounted = root;
    }
    QWidget *view() const override { return nullptr; }
    SystemAppearance &appearance() override { return m_appearance; }
    QString productName() const override { return QStringLiteral("Quorvel"); }
    QString productVersion() const override { return QStringLiteral("1.0.18+57"); }

    int mounts = 0;
    QPointer<QWidget> mounted;

private:
    PluginRegistry m_plugins;
    std::vector<std::string> m_args;
    SystemAppearance m_appearance;
};

TEST(StartupApp, WithoutCloudServicesTheSplashScreenStillShows)
{
    StorageManager::resetInstance(quorvel::test::makeScratchDir(QStringLiteral("startup-prefs")));
    StandInEngine engine;
    StartupSteps steps = StartupSequence::defaultSteps(engine);
    steps.selfUpdateDelayMs = 0;
    steps.printerDelayMs = 0;
    StartupSequence sequence(steps);
    ASSERT_TRUE(QCoro::waitFor(sequence.run()));
    EXPECT_EQ(engine.mounts, 1);
    auto *root = qobject_cast<RootView *>(engine.mounted.data());
    ASSERT_NE(root, nullptr);
    EXPECT_NE(qobject_cast<SplashScreen *>(root->navigator()->top()), nullptr);
    EXPECT_TRUE(sequence.record().contains(QStringLiteral("cloudApp failed")));
    EXPECT_TRUE(sequence.record().contains(QStringLiteral("realtimeEngine failed")));
    EXPECT_FALSE(sequence.record().contains(QStringLiteral("errorApp")));
    // The preference store was opened and, with no preference, the update
    // (which does nothing yet) and the printer step run on their own.
    EXPECT_TRUE(StorageManager::instance().isReady());
    EXPECT_TRUE(quorvel::test::waitUntil([&] { return sequence.record().contains(QStringLiteral("defaultBillPrinter")); }));
    EXPECT_TRUE(sequence.record().contains(QStringLiteral("selfUpdate")));
    delete root;
    StorageManager::resetInstance();
}

}  // namespace
