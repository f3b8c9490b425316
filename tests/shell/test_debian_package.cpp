// The Debian package made by CPack from the `package` build (release, no
// tests, no sanitizers, no environment overrides; scripts/test.sh builds it):
// how that build was configured, its control fields, that it installs the
// program where its desktop file says, and that no sanitizer is in it.
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

using namespace quorvel::test;

namespace {

// The code starts at -1, which also stands for a run that did not end normally, so comparing with
// 0 is enough to know that a program succeeded.
struct Ran {
    int code = -1;
    QString out;
};

// Runs a program and waits for it, by default up to four minutes. Error output is merged into the
// normal output, so a failed check can print all the program said. A program that cannot be
// started takes the timeout branch as well, because waitForFinished() returns false then too.
Ran run(const QString &program, const QStringList &args, int timeoutMs = 240000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // kill() only sends the signal. The second wait lets the process end before the QProcess
        // object is destroyed.
        p.waitForFinished();
        return {-1, QStringLiteral("timed out")};
    }
    // A crashed program has no meaningful exit code, so it is reported as -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

const QString kPackageBuild = QStringLiteral(QUORVEL_PACKAGE_BUILD_DIR);

// The value of one entry of the package build's CMake cache ("NAME:TYPE=value").
QString cacheValue(const QString &name)
{
    QFile cache(kPackageBuild + QStringLiteral("/CMakeCache.txt"));
    // The texts in angle brackets cannot equal an expected value such as "OFF", so a missing cache
    // or entry fails the comparison and shows its reason in the message.
    if (!cache.open(QIODevice::ReadOnly))
        return QStringLiteral("<no cache>");
    while (!cache.atEnd()) {
        const QString line = QString::fromUtf8(cache.readLine()).trimmed();
        // The colon is part of the match, so an entry whose name merely begins with the wanted one
        // is passed over. The value is everything after the first equals sign, further equals
        // signs included.
        if (line.startsWith(name + QLatin1Char(':')))
            return line.section(QLatin1Char('='), 1);
    }
    return QStringLiteral("<unset>");
}

}  // namespace

TEST(DebianPackage, ComesFromAReleaseBuildWithoutTestSettings)
{
    ASSERT_TRUE(QFileInfo::exists(kPackageBuild + QStringLiteral("/CPackConfig.cmake")))
        << "no package build: cmake --preset package && cmake --build --preset package (scripts/test.sh does)";
    EXPECT_EQ(cacheValue(QStringLiteral("CMAKE_BUILD_TYPE")), QStringLiteral("Release"));
    EXPECT_EQ(cacheValue(QStringLiteral("QUORVEL_ALLOW_ENV_OVERRIDES")), QStringLiteral("OFF"));
    EXPECT_EQ(cacheValue(QStringLiteral("QUORVEL_SANITIZE")), QStringLiteral("OFF"));
    EXPECT_EQ(cacheValue(QStringLiteral("QUORVEL_BUILD_TESTS")), QStringLiteral("OFF"));
}

TEST(DebianPackage, InstallsTheProgramWhereItsDesktopFileSays)
{
    const QString scratch = makeScratchDir(QStringLiteral("deb"));
    // The option -B makes CPack write into the scratch directory, so the build directory does not
    // collect packages and exactly one .deb can be expected there.
    const Ran pack = run(QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                                   kPackageBuild + QStringLiteral("/CPackConfig.cmake"),
                                                   QStringLiteral("-B"), scratch});
    ASSERT_EQ(pack.code, 0) << pack.out.toStdString();
    const QStringList debs = QDir(scratch).entryList({QStringLiteral("*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << pack.out.toStdString();
    const QString deb = scratch + QLatin1Char('/') + debs.first();

    const Ran fields = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb});
    ASSERT_EQ(fields.code, 0) << fields.out.toStdString();
    // The newline belongs to the match, so a longer package name that begins the same way does not
    // pass.
    EXPECT_TRUE(fields.out.contains(QStringLiteral("Package: quorvel\n")));
    // The version is written out here, so raising the package's version means changing this line
    // too.
    EXPECT_TRUE(fields.out.contains(QStringLiteral("Version: 1.0.18-57\n"))) << fields.out.toStdString();
    EXPECT_TRUE(fields.out.contains(QStringLiteral("libqt6widgets6"))) << "libraries from the binaries";
    // The plug-ins' own libraries count too: gRPC and CUPS come from them.
    EXPECT_TRUE(fields.out.contains(QStringLiteral("libgrpc++"))) << fields.out.toStdString();
    EXPECT_TRUE(fields.out.contains(QStringLiteral("libcups2"))) << fields.out.toStdString();
    EXPECT_TRUE(fields.out.contains(QStringLiteral("libspeechd2"))) << fields.out.toStdString();
    EXPECT_TRUE(fields.out.contains(QStringLiteral("fonts-inter"))) << "what is loaded by name";

    const QString root = scratch + QStringLiteral("/root");
    // The option -x only unpacks the files. Nothing is installed on the machine, no package
    // scripts run, and no root rights are needed.
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root}).code, 0);
    for (const char *file : {"usr/lib/quorvel/quorvel", "usr/lib/quorvel/libquorvel_engine.so", "usr/lib/quorvel/data/app.so",
                             "usr/lib/quorvel/plugins/libquorvel_firestore_plugin.so", "usr/lib/quorvel/plugins/libquorvel_cups_plugin.so",
                             "usr/lib/quorvel/plugins/libquorvel_speechd_plugin.so"}) {
        QFile binary(root + QLatin1Char('/') + QLatin1String(file));
        // Opening the file also checks that the package holds it at this path.
        ASSERT_TRUE(binary.open(QIODevice::ReadOnly)) << file;
        // A sanitizer build calls into its runtime from every function.
        const QByteArray bytes = binary.readAll();
        // The names of functions taken from a shared runtime stay in a binary even after
        // stripping, so a search through the raw bytes finds them.
        EXPECT_FALSE(bytes.contains("__asan_") || bytes.contains("__ubsan_")) << file << " is a sanitizer build";
    }

    QSettings desktop(root + QStringLiteral("/usr/share/applications/quorvel.desktop"), QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    const QString exec = desktop.value(QStringLiteral("Exec")).toString();
    const QString icon = desktop.value(QStringLiteral("Icon")).toString();
    ASSERT_FALSE(exec.isEmpty());
    // Exec names a program on the PATH: /usr/bin/quorvel, a link to the real one.
    const QFileInfo onPath(root + QStringLiteral("/usr/bin/") + exec.section(QLatin1Char(' '), 0, 0));
    EXPECT_TRUE(onPath.isSymLink());
    // Canonical paths resolve links and dots on both sides, so a relative link compares equal to
    // the direct path. A path that does not exist would give an empty text, but the program was
    // already opened above, so two empty texts cannot match here.
    EXPECT_EQ(QFileInfo(onPath.symLinkTarget()).canonicalFilePath(),
              QFileInfo(root + QStringLiteral("/usr/lib/quorvel/quorvel")).canonicalFilePath());
    // Icon is a bare name without folder or extension, so the path in the icon theme is put
    // together around it.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/usr/share/icons/hicolor/256x256/apps/") + icon + QStringLiteral(".png")));
    QDir(scratch).removeRecursively();
}
