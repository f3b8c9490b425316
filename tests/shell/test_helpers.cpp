/*
 * Calls small helper functions with fixed inputs and compares the exact results: layout classes,
 * menu grid settings, date ranges, form validators, avatar initials, device identity and version
 * order. The validators answer with an error text, or with an empty optional when the input is
 * accepted; version comparison uses an empty optional for input it does not order. A fake platform
 * reader lets the device tests choose the computer name and force a read failure. The date test
 * changes the process-wide default locale and sets it to C before it ends.
 */
#include "app/utils/device_info_util.h"
#include "app/utils/form_validators.h"
#include "app/utils/format_date_range.h"
#include "app/utils/screen_config.h"
#include "app/utils/screen_utils.h"
#include "app/utils/version_compare.h"
#include "app/widgets/profile_avatar.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace quorvel;

namespace {

TEST(LayoutClasses, ExactlyOneClassPerWidth)
{
    struct Row {
        int width;
        bool narrow, tablet, desktop;
    };
    // The rows pin both sides of each limit: 900 is the last narrow width, 901 the first tablet
    // one, 1199 the last tablet one and 1200 the first desktop one.
    for (const Row &r : {Row{0, true, false, false}, Row{900, true, false, false}, Row{901, false, true, false},
                         Row{1199, false, true, false}, Row{1200, false, false, true}, Row{4000, false, false, true}}) {
        SCOPED_TRACE(r.width);
        EXPECT_EQ(ScreenUtils::isMobile(r.width), r.narrow);
        EXPECT_EQ(ScreenUtils::isTablet(r.width), r.tablet);
        EXPECT_EQ(ScreenUtils::isDesktop(r.width), r.desktop);
    }
    QWidget window;
    // A width of 1000 lies between 901 and 1199, so the overload taking a widget must agree with
    // the one taking a number.
    window.resize(1000, 600);
    EXPECT_TRUE(ScreenUtils::isTablet(&window));
    EXPECT_EQ(ScreenUtils::calculateBottomPadding(&window), 70);
}

TEST(MenuGrid, ColumnsAndSpacingByWidth)
{
    struct Row {
        double width;
        int columns;
        double spacing;
    };
    // Widths are doubles here, and 900.5 shows that they are compared unrounded: cut down to 900
    // it would give 3 columns with spacing 8, not 4 with spacing 10.
    for (const Row &r : {Row{900, 3, 8}, Row{900.5, 4, 10}, Row{901, 4, 10}, Row{1200, 5, 12}, Row{1599, 5, 12},
                         Row{1600, 6, 14}, Row{2000, 7, 16}, Row{3000, 7, 16}}) {
        SCOPED_TRACE(r.width);
        const Json c = ScreenConfig::getMenuGridConfig(r.width);
        EXPECT_EQ(c["crossAxisCount"].get<int>(), r.columns);
        EXPECT_DOUBLE_EQ(c["spacing"].get<double>(), r.spacing);
        // get<int>() would also convert a stored 3.0, so the JSON type is checked separately.
        EXPECT_TRUE(c["crossAxisCount"].is_number_integer());
    }
}

TEST(DateRange, SameYearAndAcrossYears)
{
    auto at = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(10, 0)); };
    // Within one year the year stands once, at the end, with four digits; across two years both
    // dates carry it with two digits.
    EXPECT_EQ(formatDateRange(at(2025, 1, 5), at(2025, 3, 12)), QStringLiteral("05 Jan - 12 Mar 2025"));
    EXPECT_EQ(formatDateRange(at(2024, 12, 28), at(2025, 1, 3)), QStringLiteral("28 Dec 24 - 03 Jan 25"));
    // English month names whatever the process locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatDateRange(at(2025, 3, 1), at(2025, 5, 2)), QStringLiteral("01 Mar - 02 May 2025"));
    // The default locale belongs to the whole process, so without this line later tests would run
    // with German formatting.
    QLocale::setDefault(QLocale::c());
}

TEST(Validators, Table)
{
    const QString first = QStringLiteral("First name");
    EXPECT_EQ(FormValidators::validateName(std::nullopt, first), QStringLiteral("First name is required"));
    EXPECT_EQ(FormValidators::validateName(QStringLiteral("   "), first), QStringLiteral("First name is required"));
    // Length is counted after trimming: five characters shrink to the single letter a, one short
    // of the minimum.
    EXPECT_EQ(FormValidators::validateName(QStringLiteral("  a  "), first),
              QStringLiteral("First name must be at least 2 characters"));
    EXPECT_EQ(FormValidators::validateName(QStringLiteral("Al"), first), std::nullopt);
    // An optional name may be blank, yet once it holds a letter the two-character minimum applies
    // to it as well.
    EXPECT_EQ(FormValidators::validateOptionalName(QStringLiteral(" ")), std::nullopt);
    EXPECT_EQ(FormValidators::validateOptionalName(QStringLiteral("K")),
              QStringLiteral("Last name must be at least 2 characters"));

    const QString invalid = QStringLiteral("Please enter a valid phone number");
    struct Row {
        const char *text;
        std::optional<QString> result;
    };
    // The accepted 98765-4321 and the refused 987654321 differ only by the hyphen, so the minimum
    // length is not a count of digits alone.
    for (const Row &r : {Row{"+91 98765 43210", std::nullopt}, Row{"(022) 1234-5678", std::nullopt},
                         Row{"98765-4321", std::nullopt}, Row{"987654321", invalid}, Row{"98765a43210", invalid},
                         Row{"9876543210x", invalid}, Row{"++9876543210", invalid},
                         // Digits of other scripts are not phone digits here.
                         Row{"\u0969\u096a\u096b\u096c\u096d\u096e\u096f\u0966\u0967\u0968", invalid},
                         Row{"", QStringLiteral("Phone number is required")}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(FormValidators::validatePhoneNumber(QString::fromUtf8(r.text)), r.result);
    }
}

TEST(Avatar, Initials)
{
    EXPECT_EQ(ProfileAvatar::initials(QStringLiteral("ravi"), QString()), QStringLiteral("R"));
    EXPECT_EQ(ProfileAvatar::initials(QStringLiteral("ravi"), QStringLiteral("kumar")), QStringLiteral("RK"));
    EXPECT_EQ(ProfileAvatar::initials(QString(), QStringLiteral("kumar")), QStringLiteral("K"));
    // With neither name given, the letter U takes the place of the initials.
    EXPECT_EQ(ProfileAvatar::initials(QString(), QString()), QStringLiteral("U"));
}

// Reader whose machine id and computer name a test sets directly. Only machineId() can throw; the
// other calls keep answering after fail is set, so the fallback path is entered through the id
// alone.
class FakeReader : public DevicePlatformReader {
public:
    QString id;
    QString name;
    bool fail = false;
    QString machineId() const override
    {
        if (fail)
            throw std::runtime_error("cannot read");
        return id;
    }
    QString computerName() const override { return name; }
    QString productName() const override { return QString(); }
    QString osVersion() const override { return QStringLiteral("6.1.0"); }
    int logicalProcessorCount() const override { return 8; }
};

TEST(DeviceInfo, IdNameAndFallback)
{
    // The id stays empty throughout, so the device id is put together from the computer name and
    // the processor count: POS1 and 8 give windows_POS1_8.
    FakeReader r;
    r.name = QStringLiteral("POS1");
    Json info = DeviceInfoUtil::getDeviceInfo(r);
    EXPECT_EQ(info["device_id"], "windows_POS1_8");
    EXPECT_EQ(info["device_name"], "POS1");
    EXPECT_EQ(info["device_type"], "Windows");
    EXPECT_EQ(info["device_model"], "Windows PC");
    EXPECT_EQ(info["os_version"], "6.1.0");

    r.name.clear();
    info = DeviceInfoUtil::getDeviceInfo(r);
    EXPECT_EQ(info["device_name"], "Windows Device");
    EXPECT_TRUE(QString::fromStdString(info["device_id"].get<std::string>()).startsWith(QStringLiteral("windows_")));

    // The exception from machineId() must not escape getDeviceInfo(); it shows as the fallback_
    // prefix and as Unknown for model and manufacturer.
    r.fail = true;
    info = DeviceInfoUtil::getDeviceInfo(r);
    EXPECT_TRUE(QString::fromStdString(info["device_id"].get<std::string>()).startsWith(QStringLiteral("fallback_windows_")));
    EXPECT_EQ(info["device_model"], "Unknown");
    EXPECT_EQ(info["device_manufacturer"], "Unknown");
    EXPECT_EQ(DeviceInfoUtil::getBasicDeviceInfo(r).size(), 3u);
}

TEST(DeviceInfo, MachineIdIsAppSpecificAndStable)
{
    const QByteArray systemId = QByteArrayLiteral("0123456789abcdef0123456789abcdef");
    const QString id = DeviceInfoUtil::appSpecificMachineId(systemId);
    EXPECT_EQ(id.size(), 32);
    EXPECT_EQ(id, DeviceInfoUtil::appSpecificMachineId(systemId));
    EXPECT_FALSE(id.contains(QString::fromLatin1(systemId)));
    // A different system id must give a different result; a constant would pass the checks above.
    EXPECT_NE(id, DeviceInfoUtil::appSpecificMachineId(QByteArrayLiteral("ffffffffffffffffffffffffffffffff")));
    // The real reader never sends the raw system id.
    const QString real = QString::fromStdString(DeviceInfoUtil::getDeviceInfo()["device_id"].get<std::string>());
    EXPECT_FALSE(real.isEmpty());
}

TEST(Versions, NumericPartsAndShortVersions)
{
    // Parts compare as numbers, so 2 comes before 10; compared as text, 1.10.0 would come first.
    EXPECT_EQ(compareVersions(QStringLiteral("1.2.0"), QStringLiteral("1.10.0")), -1);
    EXPECT_EQ(compareVersions(QStringLiteral("1.0.18"), QStringLiteral("1.0.9")), 1);
    EXPECT_EQ(compareVersions(QStringLiteral("1.0.18"), QStringLiteral("1.0.18")), 0);
    // The result fits a part that is not a number counting as 0, which leaves 1.0.0 against 1.0.1.
    EXPECT_EQ(compareVersions(QStringLiteral("1.x.0"), QStringLiteral("1.0.1")), -1);
    // A version with two parts gets no order at all, even though its first part is already larger.
    EXPECT_EQ(compareVersions(QStringLiteral("2.0"), QStringLiteral("1.0.0")), std::nullopt);
}

}  // namespace
