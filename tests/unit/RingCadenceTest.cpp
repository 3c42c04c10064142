#include "base/NumericText.h"
#include "tests/support/LineFixture.h"

#include <gtest/gtest.h>

namespace {

struct RingCadenceTest : LineFixture, ::testing::Test {
    LineState& line(int n) { return core.lineTable.line[static_cast<std::size_t>(n)]; }
    QString param(int n, int k) const
    {
        return settings.ReadSetting("Line" + QString::number(n), "Param" + QString::number(k));
    }
    QStringList params(int n) const
    {
        QStringList out;
        for (int k = 1; k <= 6; ++k)
            out << param(n, k);
        return out;
    }
};

struct CalibrationTest : RingCadenceTest {
    CalibrationTest()
    {
        openLines({0}, {0, 0, 0, 0, 0, 0});
        core.setup.txtRings = "8"; // what the setup dialog forces on an uncalibrated line
    }
};

TEST_F(CalibrationTest, SevenRingsFourSecondsApartLearnTheCadenceAndShutDown)
{
    offerAndRing(0, 101, 7);
    EXPECT_EQ(params(0), (QStringList{"4100", "4100", "4100", "4100", "4100", "4150"}));
    EXPECT_EQ(line(0).learntInterval,
              (std::array<std::int32_t, 6>{4100, 4100, 4100, 4100, 4100, 4150}));
    EXPECT_EQ(settings.ReadSetting("Config", "Line"), "1");
    EXPECT_EQ(calibrationText, core.LoadText(1062));
    EXPECT_EQ(trace.str(), "offering,rules,ring1,notice,ring2,ring3,ring4,ring5,ring6,ring7,"
                           "shutdownmsg");
    // Learnt values take effect at the next start only.
    EXPECT_EQ(line(0).ringInterval[0], 0);
}

TEST_F(CalibrationTest, SettingsJournalHasEachLearntValue)
{
    offerAndRing(0, 101, 7);
    const QString journal = QString::fromUtf8(ReadAll(home.data() + "/settings.txt"));
    EXPECT_TRUE(journal.contains("Line0@Param1@4100\r\n"));
    EXPECT_TRUE(journal.contains("Line0@Param6@4150\r\n"));
    EXPECT_TRUE(journal.contains("Config@Line@1\r\n"));
}

TEST_F(CalibrationTest, NeitherAnswersNorWatchesForAPickup)
{
    core.setup.txtRings = "3";
    offerAndRing(0, 101, 7);
    clock.advance(60000);
    EXPECT_FALSE(trace.has("answer"));
    EXPECT_FALSE(rings.Timer1(0).isEnabled());
}

TEST_F(CalibrationTest, FirstRingShowsTheCheckingNotice)
{
    tel.offer(0, 101);
    trace.clear();
    tel.ring(0, 1);
    EXPECT_EQ(trace.str(), "ring1,notice");
    EXPECT_EQ(calibrationText, core.LoadText(1061));
}

TEST_F(CalibrationTest, IrregularGapsAreStoredAsMeasured)
{
    tel.offer(0, 101);
    const int gaps[] = {3900, 4000, 4012, 3999, 4321, 4000};
    tel.ring(0, 1);
    for (int r = 2; r <= 7; ++r) {
        clock.advance(gaps[r - 2]);
        tel.ring(0, static_cast<std::uint32_t>(r));
    }
    EXPECT_EQ(params(0), (QStringList{"4000", "4100", "4112", "4099", "4421", "4471"}));
}

TEST_F(CalibrationTest, CallThatStopsEarlyKeepsWhatWasMeasuredAndDoesNotShutDown)
{
    offerAndRing(0, 101, 3);
    EXPECT_EQ(params(0), (QStringList{"4100", "4100", "", "", "", ""}));
    EXPECT_FALSE(trace.has("shutdownmsg"));
    EXPECT_EQ(settings.ReadSetting("Config", "Line", "0"), "0");
    // The next call starts again at ring 1.
    tel.idle(101);
    clock.advance(30000);
    offerAndRing(0, 102, 7, 5000);
    EXPECT_EQ(params(0), (QStringList{"5100", "5100", "5100", "5100", "5100", "5150"}));
}

TEST_F(CalibrationTest, InstallationAlreadyCalibratedDoesNotRewriteConfigLine)
{
    core.lineTable.calibrationDone = true;
    offerAndRing(0, 101, 7);
    EXPECT_EQ(settings.ReadSetting("Config", "Line", "absent"), "absent");
    EXPECT_EQ(calibrationText, core.LoadText(1062));
}

// The program started while the line was already ringing: there is no ring 1 to
// measure from, so no gap is learnt; ring 7 still ends the program.
TEST_F(CalibrationTest, StartedDuringRingingLearnsNothingButStillShutsDown)
{
    clock.advance(3'600'000);
    tel.offer(0, 101);
    for (int r = 3; r <= 7; ++r) {
        tel.ring(0, static_cast<std::uint32_t>(r));
        clock.advance(4000);
    }
    EXPECT_EQ(params(0), (QStringList{"", "", "", "", "", ""}));
    EXPECT_EQ(settings.ReadSetting("Config", "Line", "absent"), "absent");
    EXPECT_TRUE(trace.str().ends_with("ring7,shutdownmsg"));
}

TEST_F(CalibrationTest, ACallThatStopsRingingEarlyClosesTheNoticeAndSaysSevenRingsAreNeeded)
{
    offerAndRing(0, 101, 4);
    tel.idle(101);
    EXPECT_EQ(trace.str(),
              "offering,rules,ring1,notice,ring2,ring3,ring4,idle,noticeclosed,dealloc");
    const QString said = "Ring cadence not learnt on line 0: calibration needs seven rings; let "
                         "the next call ring seven times without answering it";
    EXPECT_EQ(callEvents().count(said), 1) << callEvents().join("\n").toStdString();

    // The next call is timed from its first ring and completes the calibration;
    // its end says nothing more.
    trace.clear();
    offerAndRing(0, 102, 7);
    tel.idle(102);
    EXPECT_EQ(trace.str(), "offering,rules,ring1,notice,ring2,ring3,ring4,ring5,ring6,ring7,"
                           "shutdownmsg,idle,dealloc");
    EXPECT_EQ(callEvents().count(said), 1);
    EXPECT_EQ(settings.ReadSetting("Config", "Line"), "1");
}

TEST_F(CalibrationTest, OtherLinesRingNormallyMeanwhile)
{
    LineFixture f;
    f.core.setup.txtRings = "2";
    f.openLines({1});
    f.core.lineTable.line[0].ringInterval[0] = 0;
    f.offerAndRing(1, 201, 2);
    EXPECT_TRUE(f.trace.str().ends_with("ring2,answer"));
}

struct NormalModeTest : RingCadenceTest {
    NormalModeTest()
    {
        openLines({0, 1, 2, 3});
        tel.connectAfterAnswerMs = 0;
    }
    // Offers on line n, rings `count` times 4000 ms apart, lets a whole second pass.
    std::string callWithRings(const char* txtRings, int count, int n = 0)
    {
        core.setup.txtRings = txtRings;
        trace.clear();
        offerAndRing(n, 101 + static_cast<std::uint32_t>(n), count);
        clock.advance(20000);
        return trace.str();
    }
};

TEST_F(NormalModeTest, AnswersAtTheRingCountOfTheRingsField)
{
    EXPECT_EQ(callWithRings("3", 3),
              "offering,rules,ring1,ring2,ring3,answer,connected,monitor,greeting");
    EXPECT_EQ(line(0).autoAnswered, 1);
}

TEST_F(NormalModeTest, SeventhRingAnswersOnlyWithinTheSixthInterval)
{
    EXPECT_TRUE(callWithRings("7", 7).ends_with("ring6,ring7,answer,connected,monitor,greeting"));
    tel.idle(101);
    // Ring 7 late by 151 ms: the pickup timer answers first, and the late ring,
    // already on its way when the line was taken, does not turn the call into an
    // answered one (which would play the greeting to whoever picked up).
    core.setup.txtRings = "7";
    trace.clear();
    offerAndRing(0, 111, 6);
    clock.advance(4151);
    tel.ring(0, 7);
    EXPECT_TRUE(trace.str().ends_with("ring6,answer,connected,monitor,record:M,ring7"))
        << trace.str();
}

// A provider may hand out a freed call handle again. The next call that carries it
// is a new call: it must still be answered by count or taken at a pickup.
TEST_F(NormalModeTest, AReusedCallHandleIsANewCall)
{
    struct Case {
        const char* first;  // how the earlier call with handle 101 was taken
        const char* second; // the rings field for the later call
        int rings;
        const char* ending;
    };
    const Case cases[] = {
        {"3", "3", 3, "ring3,answer,connected,monitor,greeting"},
        {"3", "9", 2, "ring2,answer,connected,monitor,record:M"},
        {"9", "3", 3, "ring3,answer,connected,monitor,greeting"},
        {"9", "9", 2, "ring2,answer,connected,monitor,record:M"},
    };
    for (const Case& c : cases) {
        LineFixture f;
        f.openLines({0});
        f.tel.connectAfterAnswerMs = 0;
        f.tel.idleAfterDropMs = 0;
        f.core.setup.txtRings = c.first;
        f.offerAndRing(0, 101, 3);
        f.clock.advance(4100); // ring 3 or the pickup timer after it took the call
        ASSERT_TRUE(f.trace.has("answer"));
        f.tel.disconnected(101);
        f.clock.advance(500);
        ASSERT_EQ(f.core.lineTable.line[0].hCall, 0u) << f.trace.str();
        f.trace.clear();
        f.core.setup.txtRings = c.second;
        f.offerAndRing(0, 101, c.rings);
        f.clock.advance(4100);
        EXPECT_TRUE(f.trace.str().ends_with(c.ending))
            << c.first << " then " << c.second << ": " << f.trace.str();
    }
}

TEST_F(NormalModeTest, ARefusedAnswerLeavesTheCallToItsLaterRings)
{
    core.setup.txtRings = "2";
    tel.answerResult[101] = tapi::LINEERR_RESOURCEUNAVAIL;
    offerAndRing(0, 101, 2); // ring 2 answers, the service refuses
    tel.answerResult.erase(101);
    clock.advance(4000);
    tel.ring(0, 3); // still ringing: ring 3 watches for a pickup again
    clock.advance(4100);
    EXPECT_EQ(trace.str(), "offering,rules,ring1,ring2,answer,ring3,answer,connected,monitor,"
                           "record:M");
}

TEST_F(NormalModeTest, EightRingsOrMoreAreTakenShortlyAfterTheSeventh)
{
    core.setup.txtRings = "8";
    offerAndRing(0, 101, 7);
    trace.clear();
    clock.advance(149);
    EXPECT_EQ(trace.str(), "");
    clock.advance(1);
    EXPECT_EQ(trace.str(), "answer,connected,monitor,record:M");
}

TEST_F(NormalModeTest, ZeroNeverAnswersByCountButStillTakesAPickup)
{
    core.setup.txtRings = "0";
    tel.offer(0, 101);
    tel.ring(0, 0); // a provider that counts from 0 must not trigger an answer
    EXPECT_EQ(line(0).autoAnswered, 0);
    EXPECT_FALSE(trace.has("answer"));
    tel.ring(0, 1);
    clock.advance(4100);
    EXPECT_TRUE(trace.str().ends_with("answer,connected,monitor,record:M"));
}

// Where the next ring falls against the learnt interval: one row per case.
TEST_F(NormalModeTest, PickupDecisionHasExactlyTheLearntTolerance)
{
    struct Case {
        int afterRing;
        int gapMs;
        bool pickedUp;
    };
    const Case cases[] = {
        {1, 4099, false}, {1, 4101, true},  {2, 4000, false}, {3, 4100, true},
        {5, 4099, false}, {6, 4149, false}, {6, 4151, true},
    };
    for (const Case& c : cases) {
        LineFixture f;
        f.openLines({0});
        f.core.setup.txtRings = "9";
        f.offerAndRing(0, 101, c.afterRing);
        f.clock.advance(c.gapMs);
        f.tel.ring(0, static_cast<std::uint32_t>(c.afterRing + 1));
        EXPECT_EQ(f.trace.has("answer"), c.pickedUp)
            << "gap " << c.gapMs << " after ring " << c.afterRing;
    }
}

TEST_F(NormalModeTest, PickupTimerFiresOnceAndLeavesTheFlagCleared)
{
    line(0).autoAnswered = 1;
    core.setup.txtRings = "9";
    offerAndRing(0, 101, 1);
    clock.advance(30000);
    EXPECT_EQ(trace.items.count("answer"), 1);
    EXPECT_EQ(line(0).autoAnswered, 0);
}

TEST_F(NormalModeTest, RingsLetPendingMessagesRunOnceEach)
{
    core.setup.txtRings = "9";
    const int before = clock.processEventsCalls();
    offerAndRing(0, 101, 7);
    EXPECT_EQ(clock.processEventsCalls() - before, 6);
}

TEST_F(NormalModeTest, OtherDeviceStatesAndUnknownLinesAreIgnored)
{
    core.setup.txtRings = "1";
    tel.offer(0, 101);
    tel.deliver(FakeTelephony::lineHandle(0), tapi::LINE_LINEDEVSTATE, 0x4 /* CONNECTED */, 0, 1);
    tel.deliver(0x999, tapi::LINE_LINEDEVSTATE, tapi::LINEDEVSTATE_RINGING, 0, 1);
    tel.deliver(0, tapi::LINE_LINEDEVSTATE, tapi::LINEDEVSTATE_RINGING, 0, 1);
    clock.advance(10000);
    EXPECT_FALSE(trace.has("answer"));
}

TEST_F(NormalModeTest, FourLinesRingingAtOnceAreDecidedApart)
{
    core.setup.txtRings = "9";
    const std::uint32_t calls[] = {101, 102, 103, 104};
    for (int n = 0; n < 4; ++n)
        tel.offer(n, calls[n]);
    for (int r = 1; r <= 3; ++r) {
        for (int n = 0; n < 4; ++n)
            if (r < 3 || n != 2) // line 2 is picked up after its second ring
                tel.ring(n, static_cast<std::uint32_t>(r));
        clock.advance(4000);
    }
    clock.advance(50);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(line(n).recordKind, n == 2 ? "M" : "") << n;
}

// A SIP line rings when the call arrives and every 6 s after. Whatever this line
// index learnt as another line, the rings only count: they answer at the rings
// field, never start a calibration, and a ring that does not come is no pickup.
TEST(OwnRingCadence, RingsOnlyCountWhateverTheIndexLearnt)
{
    using Intervals = std::array<std::int32_t, 6>;
    const Intervals learnt2s{2100, 2100, 2100, 2100, 2100, 2150};
    const Intervals ownClock{6100, 6100, 6100, 6100, 6100, 6150};
    struct Case {
        const char* what;
        Intervals intervals;
        const char* txtRings;
        int rings;
        const char* trace;
    };
    const Case cases[] = {
        {"a simulated line's cadence", learnt2s, "2", 2,
         "offering,rules,ring1,ring2,answer,connected,monitor,greeting"},
        {"its own cadence", ownClock, "3", 3,
         "offering,rules,ring1,ring2,ring3,answer,connected,monitor,greeting"},
        {"nothing learnt", Intervals{}, "2", 2,
         "offering,rules,ring1,ring2,answer,connected,monitor,greeting"},
        {"more rings than the caller waits", ownClock, "8", 7,
         "offering,rules,ring1,ring2,ring3,ring4,ring5,ring6,ring7"},
        {"never by count", learnt2s, "0", 3, "offering,rules,ring1,ring2,ring3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineFixture f;
        f.openLines({0}, c.intervals);
        f.core.lineTable.line[0].ownRingCadence = 6000;
        f.tel.connectAfterAnswerMs = 0;
        f.core.setup.txtRings = c.txtRings;
        f.offerAndRing(0, 101, c.rings, 6000);
        f.clock.advance(60000);
        EXPECT_EQ(f.trace.str(), c.trace);
        EXPECT_FALSE(f.rings.Timer1(0).isEnabled());
        EXPECT_EQ(f.settings.ReadSetting("Line0", "Param1", "none"), "none")
            << "nothing is measured";
    }
}

TEST_F(NormalModeTest, StartupPresetOfThePickupIntervalDoesNotArmIt)
{
    rings.Timer1(0).setInterval(line(0).ringInterval[0]);
    clock.advance(60000);
    EXPECT_EQ(trace.str(), "");
}

} // namespace
