/*
 * Runs the start of the telephone lines against a fake service: InitTapi() registers the program
 * and settles one API version for up to four devices, then OpenLines() opens the lines selected in
 * the settings. A test sets the answers of tel, the selection and the ring intervals before the
 * step that uses them. The outcome is read from the calls noted in tel and trace, the boxes in
 * messages and the journal in events(). A line that fails gets a box and does not keep the others
 * from opening.
 */
#include "calls/LineSetup.h"
#include "tests/support/LineFixture.h"

#include <gtest/gtest.h>

namespace {

// Six intervals above zero count as complete, which keeps the calibration box out of tests about
// something else.
const std::array<std::int32_t, 6> kLearnt{4100, 4100, 4100, 4100, 4100, 4150};

// select() writes the setting and also fills the line's intervals, so a test that wants them
// incomplete must change them after calling it.
struct LineSetupTest : LineFixture, ::testing::Test {
    void select(int n, const QString& value = QStringLiteral("1"))
    {
        settings.WriteSetting(QStringLiteral("Config"), QStringLiteral("Line") + QString::number(n),
                              value);
        core.lineTable.line[static_cast<std::size_t>(n)].ringInterval = kLearnt;
    }
    std::int32_t init()
    {
        return InitTapi(core, [this](std::uint32_t d, std::uint32_t m, std::uint32_t i,
                                     std::uint32_t p1, std::uint32_t p2, std::uint32_t p3) {
            calls.LineCallback(d, m, i, p1, p2, p3);
        });
    }
};

TEST_F(LineSetupTest, FailedInitialisationShowsText1019AndReportsTheFailure)
{
    tel.initResult = tapi::LINEERR_NODRIVER;
    EXPECT_EQ(init(), tapi::LINEERR_NODRIVER);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, core.LoadText(1019));
    EXPECT_EQ(messages[0].title, "Parlowin");
    EXPECT_EQ(messages[0].icon, MessageIcon::Critical);
    EXPECT_EQ(trace.str(), "init");
}

TEST_F(LineSetupTest, MissingServiceIsAFailureNotACrash)
{
    // Both steps must bear a missing service, as OpenLines() is called here even after the failed
    // start.
    core.telephony = nullptr;
    EXPECT_NE(init(), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, core.LoadText(1019));
    OpenLines(core); // nothing selected, nothing to open
}

TEST_F(LineSetupTest, InitialisesUnderTheProgramTitle)
{
    EXPECT_EQ(init(), 0);
    EXPECT_EQ(tel.appName, "Parlowin");
    EXPECT_EQ(core.lineTable.hLineApp, 0x10u);
}

TEST_F(LineSetupTest, SixDevicesNegotiateOnlyTheFirstFour)
{
    tel.deviceCount = 6;
    init();
    EXPECT_EQ(core.lineTable.lineDeviceCount, 4);
    EXPECT_EQ(tel.negotiatedDevices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

// With no device the version stays 0 and device 0 is already out of range. The box shows the code
// as a signed decimal number, and the line handle stays 0.
TEST_F(LineSetupTest, NoDeviceNegotiatesNothingAndEverySelectedLineFailsToOpen)
{
    tel.deviceCount = 0;
    select(0);
    init();
    EXPECT_EQ(core.lineTable.lineApiVersion, 0u);
    EXPECT_TRUE(tel.negotiatedDevices.empty());
    OpenLines(core);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Line0 Error:  " + QString::number(tapi::LINEERR_BADDEVICEID));
    EXPECT_EQ(core.lineTable.line[0].hLine, 0u);
}

TEST_F(LineSetupTest, HighestVersionWinsAndADeviceThatCannotTakeItReportsItsError)
{
    tel.deviceCount = 2;
    tel.deviceVersion = {{0, 0x20000}, {1, 0x20001}};
    tel.deviceMaxVersion = {{0, 0x20000}};
    select(0);
    select(1);
    init();
    EXPECT_EQ(core.lineTable.lineApiVersion, 0x20001u);
    OpenLines(core);
    ASSERT_EQ(tel.opens.size(), 2u);
    EXPECT_EQ(tel.opens[0].apiVersion, 0x20001u);
    EXPECT_EQ(tel.opens[1].apiVersion, 0x20001u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Line0 Error:  -2147483636");
    EXPECT_EQ(messages[0].icon, MessageIcon::Critical);
    EXPECT_EQ(core.lineTable.line[0].hLine, 0u);
    EXPECT_EQ(core.lineTable.line[1].hLine, FakeTelephony::lineHandle(1));
    EXPECT_EQ(events(), QStringList{"Line1 is ready"});
}

// Device 0 would offer 0x30000, but its negotiation fails, so it adds 0 to the search for the
// highest and 0x10004 wins.
TEST_F(LineSetupTest, FailedNegotiationCountsAsVersionZero)
{
    tel.deviceCount = 2;
    tel.deviceVersion = {{0, 0x30000}, {1, 0x10004}};
    tel.negotiateResult = {{0, tapi::LINEERR_NODRIVER}};
    init();
    EXPECT_EQ(core.lineTable.lineApiVersion, 0x10004u);
}

TEST_F(LineSetupTest, SecondLineSelectedOnATwoDeviceSystemShowsANegativeCode)
{
    tel.deviceCount = 2;
    select(2);
    init();
    OpenLines(core);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Line2 Error:  -2147483646");
}

// Lines are opened by number, not in the order of selection, and each asks for its ring messages
// right after its own open. Privileges of 6 are owner and monitor together, 4 + 2; the media mode
// is the line's own.
TEST_F(LineSetupTest, OpensSelectedLinesInOrderForOwnershipAndRings)
{
    tel.deviceCount = 4;
    select(3);
    select(1);
    core.lineTable.line[1].lineMediaMode = tapi::LINEMEDIAMODE_AUTOMATEDVOICE;
    core.lineTable.line[3].lineMediaMode = tapi::LINEMEDIAMODE_INTERACTIVEVOICE;
    init();
    trace.clear();
    OpenLines(core);
    EXPECT_EQ(trace.str(), "open1,ringmsgs1,open3,ringmsgs3");
    ASSERT_EQ(tel.opens.size(), 2u);
    EXPECT_EQ(tel.opens[0].privileges, 6u);
    EXPECT_EQ(tel.opens[0].mediaModes, 8u);
    EXPECT_EQ(tel.opens[1].mediaModes, 4u);
    EXPECT_EQ(events(), (QStringList{"Line1 is ready", "Line3 is ready"}));
    EXPECT_TRUE(messages.empty());
}

// The setting is compared as it stands, without trimming it or reading it as a number.
TEST_F(LineSetupTest, OnlyExactlyOneSelectsALine)
{
    tel.deviceCount = 4;
    select(0, "01");
    select(1, " 1");
    select(2, "true");
    select(3, "1 ");
    init();
    OpenLines(core);
    EXPECT_TRUE(tel.opens.empty());
}

TEST(LineSetup, RingNotificationRefusedIsReportedAndTheLineStaysOpen)
{
    struct Case {
        int line;
        int text;
        MessageIcon icon;
    };
    for (const Case c :
         {Case{0, 1022, MessageIcon::Critical}, Case{1, 1026, MessageIcon::None},
          Case{2, 1029, MessageIcon::Critical}, Case{3, 1032, MessageIcon::Critical}}) {
        LineFixture f;
        const auto n = static_cast<std::size_t>(c.line);
        f.tel.deviceCount = 4;
        f.tel.statusResult = {{static_cast<std::uint32_t>(c.line), tapi::LINEERR_OPERATIONFAILED}};
        f.settings.WriteSetting("Config", "Line" + QString::number(c.line), "1");
        f.core.lineTable.line[n].ringInterval = kLearnt;
        ASSERT_EQ(InitTapi(f.core, {}), 0);
        OpenLines(f.core);
        ASSERT_EQ(f.messages.size(), 1u) << c.line;
        EXPECT_EQ(f.messages[0].text, f.core.LoadText(c.text));
        EXPECT_EQ(f.messages[0].icon, c.icon);
        EXPECT_NE(f.core.lineTable.line[n].hLine, 0u);
        EXPECT_EQ(f.events(), QStringList{"Line" + QString::number(c.line) + " is ready"});
    }
}

// One missing interval spoils the set: the first is then put to 0, although it held 4100 and the
// gap was in third place.
TEST_F(LineSetupTest, IncompleteIntervalsPutTheLineIntoCalibration)
{
    tel.deviceCount = 4;
    select(0);
    core.lineTable.line[0].ringInterval = {4100, 4100, 0, 4100, 4100, 4150};
    select(1); // complete: normal mode, no box
    init();
    OpenLines(core);
    EXPECT_EQ(core.lineTable.line[0].ringInterval[0], 0);
    EXPECT_EQ(core.lineTable.line[1].ringInterval, kLearnt);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Line0: " + core.LoadText(1023));
    EXPECT_EQ(messages[0].title, "Setup");
}

// The boxes come in this order: first the failed open, then the request to calibrate.
TEST_F(LineSetupTest, CalibrationIsAskedForEvenWhenTheOpenFails)
{
    tel.deviceCount = 1;
    select(2);
    core.lineTable.line[2].ringInterval = {};
    init();
    OpenLines(core);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.startsWith("Line2 Error:  -"));
    EXPECT_EQ(messages[1].text, "Line2: " + core.LoadText(1023));
}

// Here the bad value stands in fourth place, and again it is the first that is cleared.
TEST_F(LineSetupTest, NegativeIntervalCountsAsMissing)
{
    tel.deviceCount = 1;
    select(0);
    core.lineTable.line[0].ringInterval = {4100, 4100, 4100, -4100, 4100, 4150};
    init();
    OpenLines(core);
    EXPECT_EQ(core.lineTable.line[0].ringInterval[0], 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Setup");
}

TEST_F(LineSetupTest, UnselectedLineIsNeitherOpenedNorCalibrated)
{
    tel.deviceCount = 4;
    init();
    OpenLines(core);
    EXPECT_TRUE(tel.opens.empty());
    EXPECT_TRUE(messages.empty());
}

} // namespace
