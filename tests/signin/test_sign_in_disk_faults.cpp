// Signing in on a computer whose disk will not take the preferences: the
// program's whole root view against the local back end, with its data folder
// on a small tmpfs of the test's own that is full or read-only. The sign-in
// still opens the owner's main screen, the user is told at once that it could
// not be kept, the files of the last good write stay whole, and a setting
// changed later is told the same way.
#include "tests/signin/sign_in_harness.h"
#include "tests/support/local_backend.h"
#include "tests/support/small_tmpfs.h"

#include "app/root_view.h"
#include "app/startup_sequence.h"

#include <QPushButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString kOwnerPhone = QStringLiteral("9876543210");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SignInDiskFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        Animations::setEnabled(false);
        ASSERT_TRUE(backend.isRunning()) << backend.startError().toStdString();
        if (!pointClientAt(backend.baseUrl()))
            GTEST_SKIP() << "the back-end client already points elsewhere: run one case per process (ctest does)";
        StartupSequence::installScreens();
    }
    void TearDown() override
    {
        StorageManager::resetInstance();
        globalApiClient().clearToken();
        ScreenRegistry::reset();
    }

    // The program as a start opens it, on the preferences in `folder`; notes
    // every snack bar's title and message.
    std::unique_ptr<RootView> start(const QString &folder, QSize size = QSize(1100, 720))
    {
        StorageManager::resetInstance(folder);
        globalApiClient().clearToken();
        auto root = std::make_unique<RootView>();
        QObject::connect(root->navigator()->snackBars(), &SnackBarHost::shown, root.get(), [this, nav = root->navigator()](const QString &) {
            if (const auto bar = nav->snackBars()->current())
                snacks << bar->title + QStringLiteral(": ") + bar->message;
        });
        root->resize(size);
        root->show();
        return root;
    }

    // Signs the owner in through the phone, code and organization screens.
    void signIn(RootView &root)
    {
        Navigator *nav = root.navigator();
        ASSERT_TRUE(waitFor([&] { return qobject_cast<OtpPhoneScreen *>(nav->top()) != nullptr; }, 30000));
        auto *phoneScreen = qobject_cast<OtpPhoneScreen *>(nav->top());
        QTest::keyClicks(phoneScreen->findChild<QLineEdit *>(QStringLiteral("phoneField")), kOwnerPhone);
        const int before = codeCount(backend.logText(), kOwnerPhone);
        QTest::mouseClick(phoneScreen->findChild<QPushButton *>(QStringLiteral("sendOtpButton")), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return qobject_cast<OtpVerificationScreen *>(nav->top()) != nullptr; }));
        auto *code = qobject_cast<OtpVerificationScreen *>(nav->top());
        ASSERT_TRUE(waitFor([&] { return codeCount(backend.logText(), kOwnerPhone) > before; }, 10000));
        const QString digits = nthCode(backend.logText(), kOwnerPhone, codeCount(backend.logText(), kOwnerPhone) - 1);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(code->box(i), digits[i].toLatin1());
        OrganizationSelectorContent *sheet = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (ModalOverlay *o : ModalOverlay::openOverlays(nav))
                if (!o->isClosed() && o->content())
                    sheet = o->content()->findChild<OrganizationSelectorContent *>();
            return sheet != nullptr;
        }));
        QTest::keyClick(sheet, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return qobject_cast<MainScreen *>(nav->top()) != nullptr; }));
    }

    // The owner's Dashboard shows the owner's actions.
    static bool showsOwnerView(RootView &root)
    {
        return waitFor(
            [&] {
                auto *analytics = root.navigator()->top()->findChild<QWidget *>(QStringLiteral("analyticsAction"));
                return analytics && analytics->isVisible();
            },
            10000);
    }

    LocalBackend backend;
    QStringList snacks;
};

}  // namespace

TEST_F(SignInDiskFaults, ASignInTheDiskCannotKeepOpensTheOwnersScreenAndIsToldAtOnce)
{
    struct Case {
        const char *name;
        bool full;             // else read-only
        const char *subfolder;  // the data folder inside the disk ("" the disk itself)
        const char *reason;
    };
    const Case cases[] = {
        {"full disk", true, "", "the disk is full"},
        {"read-only disk", false, "", "read-only"},
        {"read-only disk, data folder not made yet", false, "Quorvel", "read-only"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallTmpfs disk(QStringLiteral("signin-disk"));
        if (!disk.ok())
            GTEST_SKIP() << disk.error().toStdString();
        const QString folder = QDir(disk.path()).filePath(QString::fromLatin1(c.subfolder));
        const QString prefs = QDir(disk.path()).filePath(QStringLiteral("preferences.json"));
        {
            // The till's printer, chosen while the disk had room.
            StorageManager store(disk.path(), false);
            QCoro::waitFor(store.initialize());
            ASSERT_TRUE(QCoro::waitFor(store.saveDefaultBillPrinter(QStringLiteral("Counter"), QStringLiteral("usb://c"), QStringLiteral("usb"))));
        }
        const QByteArray before = readAll(prefs);
        ASSERT_TRUE(c.full ? disk.fill() : disk.setReadOnly(true));

        snacks.clear();
        auto root = start(folder);
        signIn(*root);
        ASSERT_TRUE(waitFor([&] { return !snacks.isEmpty(); }, 10000)) << "nobody was told";
        EXPECT_TRUE(snacks.first().startsWith(QStringLiteral("Sign-in not saved: ")) &&
                    snacks.first().contains(QString::fromLatin1(c.reason)))
            << snacks.first().toStdString();
        EXPECT_EQ(snacks.size(), 1) << snacks.join(QLatin1Char('\n')).toStdString();
        // Signed in for this run as who signed in: the owner, in the
        // organization the live orders need.
        EXPECT_TRUE(showsOwnerView(*root));
        EXPECT_TRUE(StorageManager::instance().isOwner());
        EXPECT_EQ(StorageManager::instance().getOrganizationSlug(), QStringLiteral("demo"));
        // The last good write stays whole.
        EXPECT_EQ(readAll(prefs), before);

        // The next start is signed out, and still has the till's printer.
        root.reset();
        snacks.clear();
        auto next = start(folder);
        ASSERT_TRUE(waitFor([&] { return qobject_cast<OtpPhoneScreen *>(next->navigator()->top()) != nullptr; }, 30000));
        if (folder == disk.path())
            EXPECT_EQ(StorageManager::instance().getDefaultBillPrinterName(), QStringLiteral("Counter"));
        next.reset();
        StorageManager::resetInstance();
        if (!c.full)
            EXPECT_TRUE(disk.setReadOnly(false));
    }
}

TEST_F(SignInDiskFaults, ASettingTheFullDiskRefusesIsToldAndHoldsForTheRun)
{
    SmallTmpfs disk(QStringLiteral("signin-disk"));
    if (!disk.ok())
        GTEST_SKIP() << disk.error().toStdString();
    {
        StorageManager store(disk.path(), false);
        QCoro::waitFor(store.initialize());
        ASSERT_TRUE(QCoro::waitFor(store.saveAuthData(kOwnerPhone, QStringLiteral("owner"), backend.signIn(), 1)));
        StorageManager::OrganizationData org;
        org.id = 1;
        org.name = QStringLiteral("Quorvel Demo Kitchen");
        org.slug = QStringLiteral("demo");
        ASSERT_TRUE(QCoro::waitFor(store.saveOrganizationData(org)));
        ASSERT_TRUE(QCoro::waitFor(store.saveInt(QStringLiteral("theme_mode"), 1)));
    }
    const QString prefs = QDir(disk.path()).filePath(QStringLiteral("preferences.json"));
    for (const QSize size : {QSize(800, 700), QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        auto root = start(disk.path(), size);
        ASSERT_TRUE(waitFor([&] { return qobject_cast<MainScreen *>(root->navigator()->top()) != nullptr; }, 30000));
        ASSERT_TRUE(showsOwnerView(*root));
        const QByteArray before = readAll(prefs);
        ASSERT_TRUE(disk.fill());
        snacks.clear();
        auto *themeButton = root->navigator()->top()->findChild<QPushButton *>(QStringLiteral("themeButton"));
        ASSERT_NE(themeButton, nullptr);
        const ThemeMode was = root->themeMode();
        QTest::mouseClick(themeButton, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !snacks.isEmpty(); }, 10000)) << "nobody was told";
        EXPECT_TRUE(snacks.first().startsWith(QStringLiteral("Setting not saved: ")) &&
                    snacks.first().contains(QStringLiteral("the disk is full")))
            << snacks.first().toStdString();
        EXPECT_NE(root->themeMode(), was) << "the new theme holds for the run";
        EXPECT_EQ(readAll(prefs), before);
        EXPECT_TRUE(root->navigator()->snackBars()->currentWidget()->isVisible());
        root.reset();
        disk.unfill();
    }
}
