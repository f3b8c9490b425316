/*
 * Exercises the remote configuration, haptics, app icon and code patch services without a device
 * or network. The fakes implement the platform interfaces, and ownership of them passes into the
 * service under test; a test that wants to inspect one keeps a raw pointer, which is valid only
 * while that service lives. QCoro::waitFor drives each coroutine to its end, so expectations run
 * after the work is done. Two tests also use the process-wide instances to check how the services
 * behave on a desktop.
 */
#include "app/services/app_icon_manager.h"
#include "app/services/code_patch_updater.h"
#include "app/services/haptics_service.h"
#include "app/services/preference_access.h"
#include "app/services/remote_config_service.h"
#include "app/utils/clock.h"
#include "tests/support/test_env.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

using namespace quorvel;

namespace {

// A remote configuration client holding values in memory.
class FakeRemoteConfig final : public RemoteConfigClient {
public:
    explicit FakeRemoteConfig(QVariantMap remote) : m_remote(std::move(remote)) {}
    void setDefaults(const QVariantMap &d) override { m_defaults = d; }
    void setFetchSettings(int timeout, int interval) override
    {
        fetchTimeout = timeout;
        fetchInterval = interval;
    }
    // Remote values become visible only here, when they are copied to the active set. Until then
    // value() answers from the defaults.
    QCoro::Task<bool> fetchAndActivate() override
    {
        m_active = m_remote;
        co_return true;
    }
    // Presence decides, not content: a remote key holding an empty string still hides its default.
    // The fallback for empty strings is therefore left to the service, which is what the test of
    // empty values relies on.
    QVariant value(const QString &k) const { return m_active.contains(k) ? m_active.value(k) : m_defaults.value(k); }
    bool getBool(const QString &k) const override { return value(k).toBool(); }
    QString getString(const QString &k) const override { return value(k).toString(); }
    QString valueSource(const QString &k) const override { return m_active.contains(k) ? "remote" : "default"; }
    QDateTime lastFetchTime() const override { return {}; }
    QString lastFetchStatus() const override { return QStringLiteral("success"); }
    // Starts at -1 so that a test can tell a value passed by the service from one that was never
    // set.
    int fetchTimeout = -1;
    int fetchInterval = -1;

private:
    QVariantMap m_remote;
    QVariantMap m_defaults;
    QVariantMap m_active;
};

// Builds a service from three factories: the working client, the unavailable client, and the
// version info. The captures are copies, so they outlive this call. Note the order: platform comes
// before version here, but AppVersionInfo takes the version first.
RemoteConfigService makeService(QVariantMap remote, QString platform, QString version)
{
    return RemoteConfigService([remote] { return std::make_unique<FakeRemoteConfig>(remote); },
                               [] { return std::make_unique<UnavailableRemoteConfigClient>(); },
                               [platform, version] { return AppVersionInfo{version, platform}; });
}

// Both maintenance switches are on and the minimum 9.0.0 is far above the installed 1.0.0, so only
// the platform "unknown" can keep the two gates shut.
TEST(RemoteConfig, DesktopNeverGatesWhateverTheRemoteValues)
{
    RemoteConfigService s = makeService({{"is_maintaince_mode_android", true},
                                         {"is_maintaince_mode_ios", true},
                                         {"min_android_app_version", "9.0.0"}},
                                        QStringLiteral("unknown"), QStringLiteral("1.0.0"));
    QCoro::waitFor(s.initialize());
    EXPECT_FALSE(QCoro::waitFor(s.isMaintenanceModeEnabled()));
    EXPECT_FALSE(QCoro::waitFor(s.isUpdateRequired()));
}

TEST(RemoteConfig, PhoneGatesFollowVersionAndSwitch)
{
    struct Row {
        const char *installed;
        const char *minimum;
        bool force;
        bool required;
    };
    // An update needs both a higher minimum and the force switch: 1.0.0 against 1.0.1 gates in the
    // first row but not in the second. Parts compare as numbers, so 1.10.0 is above 1.2.0 although
    // it sorts lower as text. The two-part minimum "2.0" does not gate, and neither does an equal
    // version.
    for (const Row &r : {Row{"1.0.0", "1.0.1", true, true}, Row{"1.0.0", "1.0.1", false, false},
                         Row{"1.2.0", "1.10.0", true, true}, Row{"1.0.0", "2.0", true, false},
                         Row{"1.0.1", "1.0.1", true, false}}) {
        SCOPED_TRACE(std::string(r.installed) + " vs " + r.minimum);
        RemoteConfigService s = makeService({{"min_android_app_version", r.minimum}, {"force_update_enabled", r.force}},
                                            QStringLiteral("android"), QString::fromUtf8(r.installed));
        QCoro::waitFor(s.initialize());
        EXPECT_EQ(QCoro::waitFor(s.isUpdateRequired()), r.required);
    }
    RemoteConfigService ios = makeService({{"is_maintaince_mode_ios", true}}, QStringLiteral("ios"), "1.0.0");
    QCoro::waitFor(ios.initialize());
    EXPECT_TRUE(QCoro::waitFor(ios.isMaintenanceModeEnabled()));
}

TEST(RemoteConfig, DefaultsEmptyValuesAndFetchSettings)
{
    // The service takes ownership through the factory, which hands out this same pointer and so
    // must not run twice. The pointer may be read only while s is alive.
    auto *seen = new FakeRemoteConfig({{"maintenance_title", ""}, {"min_ios_app_version", ""}});
    RemoteConfigService s([seen] { return std::unique_ptr<RemoteConfigClient>(seen); },
                          [] { return std::make_unique<UnavailableRemoteConfigClient>(); },
                          [] { return AppVersionInfo{"1.0.0", "unknown"}; });
    QCoro::waitFor(s.initialize());
    EXPECT_EQ(seen->fetchTimeout, 10);
    EXPECT_EQ(seen->fetchInterval, 0);
    const RemoteConfigResponse r = s.getRemoteConfig();
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, QStringLiteral("Remote config loaded successfully"));
    // The remote sent empty strings for this title and for the iOS minimum, yet both read as the
    // built-in defaults. An empty value counts as not configured.
    EXPECT_EQ(r.data.maintenanceConfig.maintenanceTitle, QStringLiteral("Under Maintenance"));
    EXPECT_EQ(r.data.versionConfig.iosMinVersion, QStringLiteral("1.0.0"));
    EXPECT_TRUE(r.data.versionConfig.forceUpdateEnabled);  // the remote default
    const Json j = r.toJson();
    // No update URL was configured, and the JSON still carries the key with an empty string
    // instead of leaving it out.
    EXPECT_EQ(j["data"]["version_config"]["update_url"], "");
    EXPECT_TRUE(j["data"]["maintenance_config"]["affected_platforms"].is_array());
}

TEST(RemoteConfig, NotAvailableOnThisPlatformFallsBackQuietly)
{
    // The desktop's own instance: no remote service at all.
    RemoteConfigService &s = RemoteConfigService::instance();
    // Read before initialize(): the answer is a failure with force update off, whereas a loaded
    // service has it on by default. A failed load therefore cannot force an update.
    const RemoteConfigResponse before = s.getRemoteConfig();
    EXPECT_FALSE(before.success);
    EXPECT_EQ(before.message, QStringLiteral("Error loading remote config"));
    EXPECT_FALSE(before.data.versionConfig.forceUpdateEnabled);
    QCoro::waitFor(s.initialize());
    QCoro::waitFor(s.forceFetch());
    EXPECT_FALSE(s.getRemoteConfig().success);
    EXPECT_FALSE(QCoro::waitFor(s.isMaintenanceModeEnabled()));
    EXPECT_FALSE(QCoro::waitFor(s.isUpdateRequired()));
    EXPECT_EQ(QCoro::waitFor(s.getCurrentAppVersion()).platform, QStringLiteral("unknown"));
    // The build number after the plus sign is dropped, so it plays no part in comparing versions.
    EXPECT_EQ(RemoteConfigService::versionPart(QStringLiteral("1.0.18+57")), QStringLiteral("1.0.18"));
}

// Logs each device call as text with the enum's number, such as "vibrate2", so a test can check
// both order and kind. isPhonePlatform() is not logged because it asks nothing of the device.
class RecordingHaptics final : public HapticsPlatform {
public:
    bool phone = true;
    bool vibrator = true;
    bool vibrateFails = false;
    QStringList calls;
    bool isPhonePlatform() const override { return phone; }
    QCoro::Task<bool> hasVibrator() override
    {
        calls << "hasVibrator";
        co_return vibrator;
    }
    QCoro::Task<void> vibrate(Vibration v) override
    {
        calls << QStringLiteral("vibrate%1").arg(int(v));
        // Thrown after the call is logged, so a failed vibration still shows up in the list.
        if (vibrateFails)
            throw std::runtime_error("no motor");
        co_return;
    }
    QCoro::Task<void> feedback(Feedback f) override
    {
        calls << QStringLiteral("feedback%1").arg(int(f));
        co_return;
    }
};

TEST(Haptics, DesktopNeverAsksTheDevice)
{
    auto platform = std::make_unique<RecordingHaptics>();
    platform->phone = false;
    RecordingHaptics *raw = platform.get();
    HapticsService s(std::move(platform));
    QCoro::waitFor(s.navigationTap());  // before initialize: enabled, asks
    EXPECT_EQ(raw->calls.size(), 1);
    // Off a phone, initialize() switches the service off without even calling hasVibrator, so the
    // count stays at the one call made by the tap above.
    QCoro::waitFor(s.initialize());
    EXPECT_TRUE(s.isInitialized());
    EXPECT_FALSE(s.isEnabled());
    QCoro::waitFor(s.addItemToCart());
    QCoro::waitFor(s.errorAction());
    EXPECT_EQ(raw->calls.size(), 1);
    // The process-wide desktop instance: nothing raised, nothing enabled.
    QCoro::waitFor(HapticsService::instance().notificationReceived());
    QCoro::waitFor(HapticsService::instance().initialize());
    EXPECT_FALSE(HapticsService::instance().isEnabled());
}

TEST(Haptics, PhoneVibratesAndFallsBack)
{
    auto platform = std::make_unique<RecordingHaptics>();
    RecordingHaptics *raw = platform.get();
    HapticsService s(std::move(platform));
    QCoro::waitFor(s.initialize());
    EXPECT_TRUE(s.isEnabled());
    // Set after initialize(), so the service is enabled and fails only when it vibrates. The
    // expected list shows the vibration tried first and the feedback call used as the fallback,
    // with the exception kept from the caller.
    raw->vibrateFails = true;
    QCoro::waitFor(s.removeItemFromCart());
    EXPECT_EQ(raw->calls, (QStringList{"hasVibrator", "vibrate2", "feedback2"}));
}

// Keeps a missing key (nullopt) apart from a stored empty string. The map is public so that tests
// can seed entries and inspect what was written.
class MemoryPrefs final : public PreferenceAccess {
public:
    std::optional<QString> getString(const QString &key) const override
    {
        auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void setString(const QString &key, const QString &value) override { values[key] = value; }
    void remove(const QString &key) override { values.erase(key); }
    std::map<QString, QString> values;
};

// Lack of support is reported by throwing, not by returning false, so the manager has to handle
// the exception. A call without a name means the default icon, and only those calls are counted.
class FakeIcons final : public AlternateIconPlatform {
public:
    bool supported = true;
    int resets = 0;
    QCoro::Task<bool> supportsAlternateIcons() override
    {
        if (!supported)
            throw NotAvailableOnPlatform();
        co_return true;
    }
    QCoro::Task<void> setAlternateIconName(const std::optional<QString> &name) override
    {
        if (!name)
            ++resets;
        co_return;
    }
};

// Wires an AppIconManager to a scratch folder, in-memory preferences and a fake downloader. The
// downloader captures this, so a fixture must stay where it was built and not be copied or moved.
struct IconFixture {
    IconFixture(bool supported = true)
    {
        docs = quorvel::test::makeScratchDir(QStringLiteral("icon-docs"));
        auto icons = std::make_unique<FakeIcons>();
        icons->supported = supported;
        platform = icons.get();
        manager = std::make_unique<AppIconManager>(
            std::move(icons), std::make_unique<IconCacheService>(docs, prefs),
            [this](const QUrl &url) -> QCoro::Task<std::optional<QByteArray>> {
                // Logged before the outcome is decided, so failed downloads count too. A path
                // ending in 404 yields nothing; any other URL yields the same few bytes.
                downloads << url.toString();
                if (url.path().endsWith(QStringLiteral("404")))
                    co_return std::nullopt;
                co_return QByteArrayLiteral("png-bytes");
            });
    }
    QString docs;
    MemoryPrefs prefs;
    FakeIcons *platform = nullptr;
    QStringList downloads;
    // Declared last so that it is destroyed first, while the preferences and the download list it
    // uses still exist.
    std::unique_ptr<AppIconManager> manager;
};

TEST(AppIcons, CachesOnceAndRecordsCurrent)
{
    ScopedTestClock clock(Timestamp::fromDateTime(QDateTime(QDate(2025, 3, 10), QTime(9, 0))));
    IconFixture f;
    const QString logo = QStringLiteral("https://cdn.example/logo.png");
    // An empty first URL is treated like a missing one, and the logo is used instead. The second
    // call finds that logo in the cache, so there is one download in total.
    QCoro::waitFor(f.manager->setIconFromOrganization(QString(), logo));
    QCoro::waitFor(f.manager->setIconFromOrganization(std::nullopt, logo));
    EXPECT_EQ(f.downloads.size(), 1);
    const QString id = IconCacheService::cacheIdFor(logo);
    EXPECT_EQ(id, IconCacheService::cacheIdFor(logo));
    EXPECT_TRUE(QFile::exists(f.docs + "/app_icons/" + id + ".png"));
    const Json current = Json::parse(f.prefs.values.at("current_app_icon").toStdString());
    EXPECT_EQ(current["iconName"], id.toStdString());
    // Month and year come from the test clock, pinned to 10 March 2025, and not from the real
    // date.
    EXPECT_EQ(current["month"], 3);
    const Json meta = Json::parse(f.prefs.values.at("icon_metadata_" + id).toStdString());
    EXPECT_EQ(meta["sourceUrl"], logo.toStdString());
    EXPECT_EQ(meta["metadata"]["year"], 2025);
}

TEST(AppIcons, FailedDownloadResetsToDefault)
{
    IconFixture f;
    // Seeded so that the reset has a stored entry to remove.
    f.prefs.values["current_app_icon"] = "{}";
    QCoro::waitFor(f.manager->setIconFromOrganization(QStringLiteral("https://cdn.example/404"), std::nullopt));
    EXPECT_EQ(f.prefs.values.count("current_app_icon"), 0u);
    EXPECT_EQ(f.platform->resets, 1);
    // Passes whether the folder was never made or was made and left empty; what matters is that no
    // file remains.
    EXPECT_FALSE(QDir(f.docs + "/app_icons").exists() && !QDir(f.docs + "/app_icons").isEmpty());
}

TEST(AppIcons, CleaningRemovesIconsOlderThan90Days)
{
    ScopedTestClock clock(Timestamp::fromDateTime(QDateTime(QDate(2025, 1, 1), QTime(12, 0))));
    IconFixture f;
    QCoro::waitFor(f.manager->setIconFromOrganization(QStringLiteral("https://a.example/old.png"), std::nullopt));
    clock.clock().advanceMillis(2ll * 24 * 3600 * 1000);
    QCoro::waitFor(f.manager->setIconFromOrganization(QStringLiteral("https://a.example/new.png"), std::nullopt));
    const QString oldId = IconCacheService::cacheIdFor(QStringLiteral("https://a.example/old.png"));
    const QString newId = IconCacheService::cacheIdFor(QStringLiteral("https://a.example/new.png"));
    // The ll suffix is needed: 89 days are 7,689,600,000 ms, beyond the range of a 32-bit int.
    clock.clock().advanceMillis(89ll * 24 * 3600 * 1000);  // old: 91 days, new: 89 days
    // Cleaning happens as part of initialize(). It has to drop the file, the icon's own metadata
    // key and its entry in the shared index together, which the checks below cover one by one.
    QCoro::waitFor(f.manager->initialize());
    EXPECT_FALSE(f.manager->cache().isIconCached(oldId));
    EXPECT_EQ(f.prefs.values.count("icon_metadata_" + oldId), 0u);
    EXPECT_TRUE(f.manager->cache().isIconCached(newId));
    const Json all = Json::parse(f.prefs.values.at("icon_cache_metadata").toStdString());
    EXPECT_FALSE(all.contains(oldId.toStdString()));
    EXPECT_TRUE(all.contains(newId.toStdString()));
}

TEST(AppIcons, DesktopTouchesNothing)
{
    // With support off the fake throws, and each of the three calls must absorb that without
    // downloading, creating the folder or writing a preference.
    IconFixture f(false);
    QCoro::waitFor(f.manager->initialize());
    QCoro::waitFor(f.manager->setIconFromOrganization(QStringLiteral("https://a.example/i.png"), std::nullopt));
    QCoro::waitFor(f.manager->resetToDefaultIcon());
    EXPECT_TRUE(f.downloads.isEmpty());
    EXPECT_FALSE(QDir(f.docs + "/app_icons").exists());
    EXPECT_TRUE(f.prefs.values.empty());
}

TEST(CodePatch, NeverReportsAPatch)
{
    CodePatchUpdater updater;
    EXPECT_EQ(QCoro::waitFor(updater.checkForUpdate()), CodePatchUpdater::Status::UpToDate);
}

}  // namespace
