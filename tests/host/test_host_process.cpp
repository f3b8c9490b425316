// The host executable as a process: a private copy of bin/ with a probe
// application in data/app.so, started the way a user or a launcher would.
#include "engine/plugin_names.h"
#include "tests/host/host_install.h"
#include "tests/host/host_process.h"
#include "tests/host/x_display.h"
#include "tests/host/xvfb_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QThread>
#include <QStringList>
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

using namespace quorvel::test;

namespace {

constexpr int kExitTimeoutMs = 60000;
// The four libraries are paths the build passes in as string macros. They stand for an application
// that reports what it sees, one lacking the entry function, the real one, and a library that
// defines nothing.
const QString kProbeApp = QStringLiteral(QUORVEL_TEST_PROBE_APP);
const QString kNoEntryApp = QStringLiteral(QUORVEL_TEST_NO_ENTRY_APP);
const QString kRealApp = QStringLiteral(QUORVEL_TEST_REAL_APP);
const QString kEmptyLibrary = QStringLiteral(QUORVEL_TEST_EMPTY_LIBRARY);

// The environment every run gets on top of the test's own: the probe's report
// file and mode, no reachable session bus (so nothing is auto-launched), and
// a private runtime folder.
HostProcess::Options probeOptions(const HostInstall &install, const QString &mode)
{
    HostProcess::Options o;
    o.environment = {
        {QStringLiteral("QUORVEL_PROBE_REPORT"), install.reportPath()},
        {QStringLiteral("QUORVEL_PROBE_MODE"), mode},
        {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=%1/no-bus").arg(install.root())},
        {QStringLiteral("XDG_RUNTIME_DIR"), install.root()},
    };
    // Values from the developer's shell would change the results: a scale factor alters the
    // geometry and pixel ratio, and a library path alters where libraries are found. Tests that
    // want one of these insert it into the environment map while it is still listed here, so they
    // rely on additions winning over removals.
    o.unset = {QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("LD_LIBRARY_PATH")};
    // Runs start outside the folder of the executable, so a host that looked up its files relative
    // to the working directory would not find them.
    o.workingDirectory = install.elsewhere();
    return o;
}

// The report carries argument bytes as hex, because a JSON string cannot hold bytes that are not
// valid Unicode. For example "6f6e65" decodes to "one", and a missing value decodes to an empty
// string.
std::string fromHex(const QJsonValue &v)
{
    return QByteArray::fromHex(v.toString().toLatin1()).toStdString();
}

std::vector<std::string> reportedArguments(const QJsonObject &report)
{
    std::vector<std::string> out;
    for (const QJsonValue &v : report[QStringLiteral("arguments")].toArray())
        out.push_back(fromHex(v));
    return out;
}

// An array of the wrong length, or a missing value, gives a null rectangle. The comparison in the
// test then fails cleanly instead of reading past the end.
QRect rectOf(const QJsonValue &v)
{
    const QJsonArray a = v.toArray();
    return a.size() == 4 ? QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()) : QRect();
}

struct Finished {
    int exitCode;
    QJsonObject report;
    QString output;
};

// Runs the host until it ends and gathers everything a test checks. The report is read only after
// the wait, so it is complete for a host that has ended. A run that exceeds the timeout comes back
// with exit code -1, fails the caller's comparison, and is killed when the local object goes. The
// start is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
Finished runToEnd(const HostInstall &install, const HostProcess::Options &options)
{
    HostProcess host(install.executable(), options, install.root() + QStringLiteral("/host.log"));
    EXPECT_TRUE(host.isStarted());
    const int code = host.waitForExit(kExitTimeoutMs);
    return {code, install.report(), host.output()};
}

}  // namespace

TEST(HostProcess, PassesEntryArgumentsInOrder)
{
    struct Case {
        const char *label;
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    };
    // The rupee literal is split before the "5" because a hex escape takes in as many hex digits
    // as follow: "\xB95" would be read as one escape that is too large for a char.
    const Case cases[] = {
        {"none", {}, {}},
        {"an argument with a blank stays one entry", {"one", "two words"}, {"one", "two words"}},
        {"an empty argument keeps its place", {"a", "", "b"}, {"a", "", "b"}},
        {"invalid UTF-8 becomes empty, neighbours intact", {"x", "\xC3\x28", "z"}, {"x", "", "z"}},
        {"valid UTF-8 passes unchanged", {"\xE2\x82\xB9" "5", "\xE0\xA4\xAA"}, {"\xE2\x82\xB9" "5", "\xE0\xA4\xAA"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets an install of its own, so a report left by an earlier run cannot be
        // mistaken for this one's.
        HostInstall install(kProbeApp);
        ASSERT_TRUE(install.isValid());
        HostProcess::Options options = probeOptions(install, QStringLiteral("close"));
        options.arguments = c.arguments;
        const Finished run = runToEnd(install, options);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        // Comparing the whole vector checks count, order and bytes at once; a dropped empty
        // argument would shift its neighbours and show up here.
        EXPECT_EQ(reportedArguments(run.report), c.expected);
    }
}

// Hidden while the application starts, shown at its first frame with the
// window's logical geometry; the device pixel ratio carries the scale.
TEST(HostProcess, ShowsTheWindowAtTheFirstFrame)
{
    struct Case {
        const char *scaleFactor;
        double ratio;
    };
    // A null factor leaves the variable unset, which is different from setting it to "1". Both
    // rows expect the same logical rectangle, and only the pixel ratio differs.
    for (const Case c : {Case{nullptr, 1.0}, Case{"1.25", 1.25}}) {
        SCOPED_TRACE(c.scaleFactor ? c.scaleFactor : "unscaled");
        HostInstall install(kProbeApp);
        ASSERT_TRUE(install.isValid());
        HostProcess::Options options = probeOptions(install, QStringLiteral("close"));
        if (c.scaleFactor)
            options.environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.scaleFactor));
        const Finished run = runToEnd(install, options);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

        const QJsonObject entry = run.report[QStringLiteral("atEntry")].toObject();
        const QJsonObject mounted = run.report[QStringLiteral("afterMount")].toObject();
        const QJsonObject shown = run.report[QStringLiteral("afterFirstFrame")].toObject();
        // A missing object reads as empty, and its fields as false or zero. Stopping here with the
        // log shows why the first frame was never reported, instead of a row of misleading
        // mismatches.
        ASSERT_FALSE(shown.isEmpty()) << run.output.toStdString();
        EXPECT_FALSE(entry[QStringLiteral("visible")].toBool());
        EXPECT_FALSE(mounted[QStringLiteral("visible")].toBool());
        EXPECT_TRUE(shown[QStringLiteral("visible")].toBool());
        EXPECT_EQ(shown[QStringLiteral("title")].toString(), QStringLiteral("Quorvel"));
        // This also proves that the entry stage was reported at all, since the visibility check
        // above would pass on a missing object.
        EXPECT_EQ(rectOf(entry[QStringLiteral("geometry")]), QRect(10, 10, 1280, 720));
        EXPECT_EQ(rectOf(shown[QStringLiteral("geometry")]), QRect(10, 10, 1280, 720));
        EXPECT_DOUBLE_EQ(shown[QStringLiteral("devicePixelRatio")].toDouble(), c.ratio);
        // The view is measured in logical units as well, so it stays 1280x720 at a factor of 1.25,
        // although the window then covers 1600x900 device pixels.
        const QJsonArray view = shown[QStringLiteral("viewSize")].toArray();
        EXPECT_EQ(QSize(view[0].toInt(), view[1].toInt()), QSize(1280, 720)) << "the view fills the window";
    }
}

TEST(HostProcess, ExitsZeroWhenTheWindowIsClosed)
{
    HostInstall install(kProbeApp);
    ASSERT_TRUE(install.isValid());
    const Finished run = runToEnd(install, probeOptions(install, QStringLiteral("close")));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Shows that the window had really appeared before it closed, so the exit code 0 belongs to a
    // normal session and not to a host that ended before its first frame.
    EXPECT_TRUE(run.report[QStringLiteral("afterFirstFrame")].toObject()[QStringLiteral("visible")].toBool());
}

// Closing the window from inside the application's own code (the Exit
// button of a dialog) must not delete that code's widgets under it, and the
// program still ends cleanly.
TEST(HostProcess, ClosingFromInsideTheApplicationLeavesItsWidgetsUntilItReturns)
{
    HostInstall install(kProbeApp);
    ASSERT_TRUE(install.isValid());
    const Finished run = runToEnd(install, probeOptions(install, QStringLiteral("closeinside")));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // The key is checked first because a missing value also reads as false. This way a probe that
    // never got past the close is told apart from one that found its widgets deleted.
    ASSERT_TRUE(run.report.contains(QStringLiteral("rootAliveAfterClose"))) << run.output.toStdString();
    EXPECT_TRUE(run.report[QStringLiteral("rootAliveAfterClose")].toBool());
}

// An exception thrown by a slot reaches the event loop: the host logs it and
// runs on instead of ending the program.
TEST(HostProcess, LogsAnExceptionFromAnEventAndRunsOn)
{
    HostInstall install(kProbeApp);
    ASSERT_TRUE(install.isValid());
    const Finished run = runToEnd(install, probeOptions(install, QStringLiteral("throw")));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Three things have to hold together: the exit code stays 0, the probe gets to record
    // something after the throw, and the text of the exception reaches the log. The exit code
    // alone would not show that the exception was ever thrown.
    EXPECT_TRUE(run.report[QStringLiteral("survivedThrow")].toBool()) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("probe failure in a slot"))) << run.output.toStdString();
}

TEST(HostProcess, StaysHiddenWhenNoFrameIsDrawn)
{
    HostInstall install(kProbeApp);
    ASSERT_TRUE(install.isValid());
    const Finished run = runToEnd(install, probeOptions(install, QStringLiteral("nomount")));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QJsonObject after = run.report[QStringLiteral("afterWait")].toObject();
    // The probe writes this entry after its waiting time. Requiring it makes the check below
    // meaningful, because a missing entry would read as not visible too.
    ASSERT_FALSE(after.isEmpty()) << run.output.toStdString();
    EXPECT_FALSE(after[QStringLiteral("visible")].toBool());
}

// An application that reports a failure from its entry never shows
// anything: the host ends with 1 instead of running on hidden.
TEST(HostProcess, ExitsOneWhenTheApplicationReportsAFailure)
{
    HostInstall install(kProbeApp);
    ASSERT_TRUE(install.isValid());
    const Finished run = runToEnd(install, probeOptions(install, QStringLiteral("fail")));
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
    // The report separates this case from a failed load, which also exits with 1 but leaves no
    // report because the application's code never ran.
    EXPECT_FALSE(run.report.isEmpty()) << "the entry ran";
    EXPECT_TRUE(run.output.contains(QStringLiteral("entry reported a failure"))) << run.output.toStdString();
}

TEST(HostProcess, RegistersTheNinePluginsInNameOrder)
{
    HostInstall install(kProbeApp);
    ASSERT_TRUE(install.isValid());
    const Finished run = runToEnd(install, probeOptions(install, QStringLiteral("close")));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    namespace n = quorvel::plugin_names;
    // The order is that of the name strings behind the constants, not of the constants' own
    // identifiers. A new plug-in therefore has to be put here where its string sorts, and the
    // count below has to follow.
    const QStringList expected = {
        QString::fromLatin1(n::kDocumentDatabase), QString::fromLatin1(n::kConnectivity),
        QString::fromLatin1(n::kFileSelector),     QString::fromLatin1(n::kCloudCore),
        QString::fromLatin1(n::kSpeech),           QString::fromLatin1(n::kPermissions),
        QString::fromLatin1(n::kBluetoothPrinter), QString::fromLatin1(n::kUrlLauncher),
        QString::fromLatin1(n::kPrinters),
    };
    // Sorting a copy tests the expectation itself, so a wrong list here is reported as such and
    // not as a fault of the host. The default comparison is case-sensitive and goes by character
    // code.
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(expected, sorted) << "the names' own order must be alphabetical";
    // Two equal names next to each other would still count as sorted, so the set is needed to show
    // that all nine differ.
    EXPECT_EQ(QSet<QString>(expected.begin(), expected.end()).size(), 9);

    // Keeps the order of the report, since the order of registration is part of what is compared.
    QStringList registered;
    for (const QJsonValue &v : run.report[QStringLiteral("plugins")].toArray()) {
        const QJsonObject p = v.toObject();
        registered << p[QStringLiteral("name")].toString();
        EXPECT_EQ(p[QStringLiteral("publishedAs")].toString(), p[QStringLiteral("name")].toString())
            << "each plug-in is handed the registrar of its own name";
    }
    EXPECT_EQ(registered, expected);
}

TEST(HostProcess, ReportsTheProductIdentity)
{
    HostInstall install(kProbeApp);
    ASSERT_TRUE(install.isValid());
    const Finished run = runToEnd(install, probeOptions(install, QStringLiteral("close")));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QJsonObject &r = run.report;
    EXPECT_EQ(r[QStringLiteral("productName")].toString(), QStringLiteral("Quorvel"));
    // The version is written out for both the product and the Qt application, so a version change
    // has to update both expectations.
    EXPECT_EQ(r[QStringLiteral("productVersion")].toString(), QStringLiteral("1.0.18+57"));
    EXPECT_EQ(r[QStringLiteral("applicationName")].toString(), QStringLiteral("Quorvel"));
    EXPECT_EQ(r[QStringLiteral("applicationVersion")].toString(), QStringLiteral("1.0.18+57"));
    EXPECT_EQ(r[QStringLiteral("desktopFileName")].toString(), QStringLiteral("quorvel"));
    // An absolute path below the executable's folder is expected, although the process runs in
    // another folder.
    EXPECT_EQ(r[QStringLiteral("assetsPath")].toString(), install.root() + QStringLiteral("/bin/data/assets"));
    // Only the presence of the 256x256 size is required; the icon may carry further sizes.
    const QJsonArray icons = r[QStringLiteral("afterFirstFrame")].toObject()[QStringLiteral("iconSizes")].toArray();
    EXPECT_TRUE(icons.contains(QStringLiteral("256x256"))) << "window icon sizes: " << QJsonDocument(icons).toJson().toStdString();
}

// The application is the data/app.so beside the executable: never one in the
// working directory, never one found through LD_LIBRARY_PATH.
TEST(HostProcess, LoadsTheApplicationBesideTheExecutableOnly)
{
    {
        SCOPED_TRACE("a broken app.so in the working directory is ignored");
        HostInstall install(kProbeApp);
        ASSERT_TRUE(install.isValid());
        // This library lacks the entry function, so if the host picked it up from the working
        // directory the run would end with 1 and not 0.
        ASSERT_TRUE(install.place(kNoEntryApp, QStringLiteral("elsewhere/data/app.so")));
        const Finished run = runToEnd(install, probeOptions(install, QStringLiteral("close")));
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        // Confirms that the process really ran in the folder with the broken copy; otherwise
        // ignoring that copy would prove nothing.
        EXPECT_EQ(run.report[QStringLiteral("workingDirectory")].toString(), install.elsewhere());
    }
    {
        SCOPED_TRACE("a good app.so elsewhere does not stand in for a missing one");
        // An empty path installs the host without a data/app.so, so the two copies placed below
        // are the only ones it could find.
        HostInstall install(QString{});
        ASSERT_TRUE(install.isValid());
        ASSERT_TRUE(install.place(kProbeApp, QStringLiteral("elsewhere/data/app.so")));
        ASSERT_TRUE(install.place(kProbeApp, QStringLiteral("elsewhere/app.so")));
        HostProcess::Options options = probeOptions(install, QStringLiteral("close"));
        // Both folders that hold a copy are listed, so a lookup by bare file name through the
        // dynamic linker would succeed and show up as a run with a report.
        options.environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                                   install.elsewhere() + QStringLiteral(":") + install.elsewhere() + QStringLiteral("/data"));
        const Finished run = runToEnd(install, options);
        EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
        EXPECT_TRUE(run.report.isEmpty()) << "the application must not have run";
    }
}

TEST(HostProcess, ExitsOneWhenItCannotStart)
{
    struct Case {
        const char *label;
        QString app;           // bin/data/app.so, empty for none
        QByteArray appBytes;   // written as bin/data/app.so instead, when set
        QMap<QString, QString> environment;
        // A fragment looked for in the host's log. All rows exit with 1, so the text is what ties
        // each failure to its own cause.
        const char *expectedMessage;
        // A library defining nothing, put beside the executable under this
        // name (app.so finds the libraries it needs there first).
        QString emptyLibraryAs = {};
    };
    // Each row breaks the start at a different point: the file is missing, the entry function is
    // missing, the file cannot be loaded, the display cannot be opened, or a library the
    // application needs lacks its functions. The last one expects only the common prefix of the
    // symbol, since which missing function is named first is not fixed.
    const Case cases[] = {
        {"no data/app.so", {}, {}, {}, "Application library not found"},
        {"app.so without the entry", kNoEntryApp, {}, {}, "quorvel_app_main"},
        {"app.so that is not a library", {}, QByteArray("not an ELF file\n"), {}, "app.so"},
        {"no display to open a window on", kProbeApp, {},
         {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}, {QStringLiteral("DISPLAY"), QStringLiteral(":none")}},
         "xcb"},
        // The application calls libqrencode only when a QR code is drawn:
        // a library lacking those functions must still stop the start, not
        // the first payment QR.
        {"app.so whose library lacks the functions it calls", kRealApp, {}, {}, "undefined symbol: QRcode_",
         QStringLiteral("bin/libqrencode.so.4")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        HostInstall install(c.app);
        ASSERT_TRUE(install.isValid());
        if (!c.emptyLibraryAs.isEmpty())
            ASSERT_TRUE(install.place(kEmptyLibrary, c.emptyLibraryAs));
        // Used with an empty app path, so the bytes become the only app.so. The file is closed at
        // the end of this block, which puts them on disk before the host starts.
        if (!c.appBytes.isEmpty()) {
            QFile f(install.root() + QStringLiteral("/bin/data/app.so"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.appBytes);
        }
        HostProcess::Options options = probeOptions(install, QStringLiteral("close"));
        // Applied after the common options so that a row can replace any of them.
        for (auto it = c.environment.cbegin(); it != c.environment.cend(); ++it)
            options.environment.insert(it.key(), it.value());
        const Finished run = runToEnd(install, options);
        EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
        EXPECT_TRUE(run.report.isEmpty());
        EXPECT_TRUE(run.output.contains(QLatin1String(c.expectedMessage))) << run.output.toStdString();
    }
}

// Under a real X server (Xvfb), seen from outside the process.
class HostOnX11 : public ::testing::Test {
protected:
    // The server has to be up before a client can connect to it. A failed ASSERT here makes the
    // framework skip the test body, so the tests may use both pointers without checking them.
    void SetUp() override
    {
        QUORVEL_REQUIRE_REAL_PART(XvfbServer::isInstalled(), "Xvfb");
        m_xvfb = std::make_unique<XvfbServer>();
        ASSERT_TRUE(m_xvfb->isRunning());
        m_x = std::make_unique<XDisplay>(m_xvfb->display());
        ASSERT_TRUE(m_x->isConnected());
    }

    // Needs the running server from SetUp for its display name. The two insertions replace
    // whatever platform and display the test itself was started with.
    HostProcess::Options x11Options(const HostInstall &install, const QString &mode) const
    {
        HostProcess::Options o = probeOptions(install, mode);
        o.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        o.environment.insert(QStringLiteral("DISPLAY"), m_xvfb->display());
        return o;
    }

    // The order of these members matters: they are destroyed in reverse, so the client connection
    // closes before the server is stopped.
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<XDisplay> m_x;
};

TEST_F(HostOnX11, ShowsOneWindowAndExitsZeroWhenAskedToClose)
{
    struct Case {
        const char *scaleFactor;
        QSize deviceSize;
    };
    // X reports device pixels, so the expected size grows with the factor: 1280 x 1.25 = 1600 and
    // 720 x 1.25 = 900. Qt's own logical size, checked from inside the process elsewhere, stays
    // the same.
    for (const Case c : {Case{nullptr, {1280, 720}}, Case{"1.25", {1600, 900}}}) {
        SCOPED_TRACE(c.scaleFactor ? c.scaleFactor : "unscaled");
        HostInstall install(kProbeApp);
        ASSERT_TRUE(install.isValid());
        HostProcess::Options options = x11Options(install, QStringLiteral("stay"));
        if (c.scaleFactor)
            options.environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.scaleFactor));
        // Started directly and not through runToEnd, because the window has to be examined while
        // the process is still alive.
        HostProcess host(install.executable(), options, install.root() + QStringLiteral("/host.log"));
        ASSERT_TRUE(host.isStarted());

        const auto windows = m_x->waitForViewableWindows(QStringLiteral("Quorvel"), kExitTimeoutMs);
        // Exactly one is required: none means the wait ran out, and a second would be a stray
        // top-level window. It also guards the index used below.
        ASSERT_EQ(windows.size(), 1u) << host.output().toStdString();
        EXPECT_EQ(windows[0].geometry.size(), c.deviceSize);
        // The position is compared only without scaling, because 10 x 1.25 = 12.5 is not a whole
        // device pixel.
        if (!c.scaleFactor) {
            EXPECT_EQ(windows[0].geometry.topLeft(), QPoint(10, 10));
        }
        EXPECT_EQ(m_x->iconSize(windows[0].id), QSize(256, 256));
        // Shows that the host was still running just before the request, so the exit that follows
        // is the answer to the close.
        EXPECT_TRUE(host.isRunning());

        m_x->requestClose(windows[0].id);
        EXPECT_EQ(host.waitForExit(kExitTimeoutMs), 0) << host.output().toStdString();
    }
}

// Another client destroying the window ends the host as a close does.
TEST_F(HostOnX11, ExitsZeroWhenTheWindowIsDestroyedFromOutside)
{
    HostInstall install(kProbeApp);
    ASSERT_TRUE(install.isValid());
    HostProcess host(install.executable(), x11Options(install, QStringLiteral("stay")),
                     install.root() + QStringLiteral("/host.log"));
    ASSERT_TRUE(host.isStarted());
    const auto windows = m_x->waitForViewableWindows(QStringLiteral("Quorvel"), kExitTimeoutMs);
    ASSERT_EQ(windows.size(), 1u) << host.output().toStdString();
    // Unlike a close request, this gives the host no say: the window is already gone when it
    // learns of it, and it still has to end with 0.
    m_x->destroy(windows[0].id);
    EXPECT_EQ(host.waitForExit(kExitTimeoutMs), 0) << host.output().toStdString();
}

TEST_F(HostOnX11, MapsNoWindowWithoutAFrame)
{
    HostInstall install(kProbeApp);
    ASSERT_TRUE(install.isValid());
    HostProcess host(install.executable(), x11Options(install, QStringLiteral("nomount")),
                     install.root() + QStringLiteral("/host.log"));
    ASSERT_TRUE(host.isStarted());
    // The probe closes the hidden window after a second; until the process
    // ends, no Quorvel window may ever be mapped.
    while (host.isRunning()) {
        ASSERT_TRUE(m_x->viewableWindows(QStringLiteral("Quorvel")).empty());
        QThread::msleep(20);
    }
    // The loop has already seen the process end, so this collects the exit code it left and does
    // not really wait.
    EXPECT_EQ(host.waitForExit(kExitTimeoutMs), 0) << host.output().toStdString();
    // Proves that the probe got as far as its wait; a host that died early would also have shown
    // no window.
    EXPECT_FALSE(install.report()[QStringLiteral("afterWait")].toObject().isEmpty());
}

// The real application, closed by the user the moment its window shows: the
// start-up work it scheduled for later (the self-update check, the default
// printer) must not run on the plug-ins the closed window took with it.
TEST_F(HostOnX11, RealApplicationExitsZeroWhenClosedRightAfterItShows)
{
    HostInstall install(kRealApp);
    ASSERT_TRUE(install.isValid());
    HostProcess::Options options = x11Options(install, QStringLiteral("stay"));
    // The real application may read and write settings and data, so it gets an empty home of its
    // own and leaves the developer's files alone.
    const QString home = install.root() + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(home));
    options.environment.insert(QStringLiteral("HOME"), home);
    // Both are set explicitly because values inherited from the session would take precedence over
    // the defaults derived from HOME.
    options.environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    options.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    HostProcess host(install.executable(), options, install.root() + QStringLiteral("/host.log"));
    ASSERT_TRUE(host.isStarted());
    const auto windows = m_x->waitForViewableWindows(QStringLiteral("Quorvel"), kExitTimeoutMs);
    ASSERT_EQ(windows.size(), 1u) << host.output().toStdString();
    m_x->requestClose(windows[0].id);
    // A crash during the shutdown would surface here as 128 plus the signal, for example 139 for a
    // segmentation fault (signal 11).
    EXPECT_EQ(host.waitForExit(kExitTimeoutMs), 0) << host.output().toStdString();
}
