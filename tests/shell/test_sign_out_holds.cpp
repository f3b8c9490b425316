// A sign-out that holds: the whole program's root view against the local back
// end. A sign-out the preference folder cannot take is told to the user and
// still ends the session for the next start; a stored session whose token the
// server refuses goes back to sign-in before the main screen shows.
#include "app/api/api_client.h"
#include "app/root_view.h"
#include "app/screens/main_screen.h"
#include "app/utils/storage_manager.h"
#include "app/widgets/animations.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "tests/providers/provider_test_support.h"
#include "tests/support/test_env.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace quorvel;
using quorvel::test::sharedBackend;
using quorvel::test::waitUntil;

namespace {

// The preference folder made read-only for this process for as long as the
// guard lives. Root writes anywhere, so a root test process gives the folder
// to "nobody" and acts as that user meanwhile.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder) : m_folder(folder)
    {
        if (::geteuid() == 0) {
            own(65534);
            m_dropped = ::seteuid(65534) == 0;
        }
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~ReadOnlyFolder()
    {
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (m_dropped && ::seteuid(0) == 0)
            own(0);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

private:
    void own(uid_t user) const
    {
        if (::chown(QFile::encodeName(m_folder).constData(), user, user) != 0)
            return;
        QDirIterator it(m_folder, QDir::Files | QDir::Hidden);
        while (it.hasNext())
            if (::chown(QFile::encodeName(it.next()).constData(), user, user) != 0)
                return;
    }

    QString m_folder;
    bool m_dropped = false;
};

class SignOutHolds : public ::testing::Test {
protected:
    void SetUp() override
    {
        Animations::setEnabled(false);
        ASSERT_TRUE(sharedBackend().isRunning()) << sharedBackend().startError().toStdString();
        folder = quorvel::test::makeScratchDir(QStringLiteral("sign-out-prefs"));
        StorageManager::resetInstance(folder);
        QCoro::waitFor(StorageManager::instance().initialize());
    }
    void TearDown() override
    {
        StorageManager::resetInstance();
        globalApiClient().clearToken();
    }

    // The demo owner signed in on the server and stored as this computer's session.
    QString storeSession()
    {
        const QString token = sharedBackend().signIn();
        EXPECT_FALSE(token.isEmpty());
        StorageManager &store = StorageManager::instance();
        EXPECT_TRUE(QCoro::waitFor(store.saveAuthData(QStringLiteral("9876543210"), QStringLiteral("owner"), token, 1)));
        StorageManager::OrganizationData org;
        org.id = 1;
        org.name = QStringLiteral("Quorvel Demo Kitchen");
        org.slug = QStringLiteral("demo");
        EXPECT_TRUE(QCoro::waitFor(store.saveOrganizationData(org)));
        return token;
    }

    // Starts the program's root view as a new start does (a fresh store on
    // the same folder); notes every screen that comes to the top.
    std::unique_ptr<RootView> start(QStringList &tops)
    {
        StorageManager::resetInstance(folder);
        globalApiClient().clearToken();
        auto root = std::make_unique<RootView>();
        QObject::connect(root->navigator(), &Navigator::topRouteChanged, root.get(), [&tops](QWidget *top) {
            tops << (qobject_cast<MainScreen *>(top) ? QStringLiteral("main") : top ? top->objectName() : QString());
        });
        root->resize(1100, 720);
        root->show();
        return root;
    }

    static bool onSignIn(RootView &root)
    {
        return root.navigator()->top() && root.navigator()->top()->objectName() == QStringLiteral("OtpPhoneScreen");
    }

    QString folder;
};

}  // namespace

TEST_F(SignOutHolds, SignOutTheFolderCannotTakeIsToldAndTheNextStartAsksToSignIn)
{
    storeSession();
    QStringList tops;
    auto root = start(tops);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MainScreen *>(root->navigator()->top()) != nullptr; }, 30000));
    QStringList snacks;
    QObject::connect(root->navigator()->snackBars(), &SnackBarHost::shown, root.get(), [&](const QString &m) { snacks << m; });
    {
        ReadOnlyFolder readOnly(folder);
        QCoro::waitFor(root->performGlobalLogout());
        ASSERT_TRUE(waitUntil([&] { return onSignIn(*root); }, 30000));
        ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }, 10000)) << "the failed sign-out was not told";
        EXPECT_TRUE(snacks.last().startsWith(QStringLiteral("Signed out, but this computer could not save it")))
            << snacks.last().toStdString();
        root.reset();

        // The next start, with the folder still read-only: no token is left,
        // so the sign-in screen shows and the main screen never does.
        tops.clear();
        auto next = start(tops);
        ASSERT_TRUE(waitUntil([&] { return onSignIn(*next); }, 30000)) << tops.join(',').toStdString();
        EXPECT_FALSE(StorageManager::instance().getToken().has_value());
        EXPECT_FALSE(tops.contains(QStringLiteral("main"))) << tops.join(',').toStdString();
    }
}

TEST_F(SignOutHolds, StoredSessionTheServerRefusesAsksToSignInBeforeTheMainScreen)
{
    const QString token = storeSession();
    // The till's printers, chosen before: they belong to this computer and
    // outlive the refused session as they outlive a sign-out.
    StorageManager &store = StorageManager::instance();
    ASSERT_TRUE(QCoro::waitFor(store.saveDefaultBillPrinter(QStringLiteral("Counter"), QStringLiteral("usb://counter"), QStringLiteral("usb"))));
    ASSERT_TRUE(QCoro::waitFor(store.saveDefaultKotPrinter(QStringLiteral("Kitchen"), QStringLiteral("usb://kitchen"), QStringLiteral("usb"))));
    // The session ends on the server (signed out elsewhere, revoked).
    ASSERT_EQ(sharedBackend().call("POST", QStringLiteral("organizations/logout/"), quorvel::test::TestJson::object(), token).status, 200);

    QStringList tops;
    auto root = start(tops);
    ASSERT_TRUE(waitUntil([&] { return onSignIn(*root); }, 30000)) << tops.join(',').toStdString();
    EXPECT_FALSE(tops.contains(QStringLiteral("main"))) << tops.join(',').toStdString();
    EXPECT_FALSE(StorageManager::instance().getToken().has_value()) << "the refused token is forgotten";
    EXPECT_FALSE(StorageManager::instance().isAuthenticated());
    EXPECT_FALSE(StorageManager::instance().getOrganizationSlug().has_value());
    // The printers stay, for this run and on the disk for the next start.
    for (const bool reread : {false, true}) {
        if (reread) {
            StorageManager::resetInstance(folder);
            QCoro::waitFor(StorageManager::instance().initialize());
        }
        SCOPED_TRACE(reread ? "next start" : "this run");
        const StorageManager &kept = StorageManager::instance();
        EXPECT_EQ(kept.getDefaultBillPrinterName(), QStringLiteral("Counter"));
        EXPECT_EQ(kept.getDefaultBillPrinterAddress(), QStringLiteral("usb://counter"));
        EXPECT_EQ(kept.getDefaultKotPrinterName(), QStringLiteral("Kitchen"));
        EXPECT_EQ(kept.getDefaultKotPrinterType(), QStringLiteral("usb"));
    }

    // A session the server still knows opens the main screen as before.
    storeSession();
    tops.clear();
    auto again = start(tops);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MainScreen *>(again->navigator()->top()) != nullptr; }, 30000))
        << tops.join(',').toStdString();
}
