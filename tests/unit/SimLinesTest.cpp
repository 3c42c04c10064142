/*
 * Checks the simulated telephone lines by running calls on a fake clock and comparing the trace of
 * delivered events, written as name@milliseconds. Operations and far-end actions such as ring,
 * keys or hangup queue events, and clock.advance() delivers them, so a test acts, advances and
 * then compares. A reaction hook lets a test answer events as the program would. The later tests
 * cover device listing, injected failures, and how long calls, lines and their records live after
 * a drop, a close or a shutdown.
 */
#include "tests/support/SimHarness.h"
#include "tests/support/ToneShare.h"

#include <gtest/gtest.h>

#include <span>

using namespace tapi;

namespace {

// Answers like the call-state machine does: at the given ring, and drops the
// call 500 ms after a disconnect.
void AnswerAtRing(SimHarness& h, std::uint32_t ring)
{
    // The hook keeps a reference to h, so it must not outlive the harness. A ring number that
    // never comes, such as 99, leaves just the clean-up after a disconnect.
    h.react = [&h, ring](std::uint32_t hDevice, std::uint32_t msg, std::uint32_t p1,
                         std::uint32_t p3) {
        if (msg == LINE_LINEDEVSTATE && p3 == ring) {
            EXPECT_EQ(h.lines.lineAnswer(h.lines.currentCall(0)), 0);
        }
        // lineDrop is delayed, not called here, so disconnect and idle show up 500 ms apart in the
        // trace. The idle event it causes then leads to the deallocation.
        if (msg == LINE_CALLSTATE && p1 == LINECALLSTATE_DISCONNECTED)
            h.later.push_back(
                h.clock.singleShot(500, [&h, hDevice] { h.lines.lineDrop(hDevice); }));
        if (msg == LINE_CALLSTATE && p1 == LINECALLSTATE_IDLE) {
            EXPECT_EQ(h.lines.lineDeallocateCall(hDevice), 0);
        }
    };
}

} // namespace

TEST(SimLines, IncomingCallAnsweredAtRingThreeRingsNoMoreAndEndsIdle)
{
    SimHarness h;
    const std::uint32_t hLine = h.open(0);
    AnswerAtRing(h, 3);
    // Given before there is a call, the identity is kept and reported after the first ring.
    ASSERT_TRUE(h.lines.callerId(0, "5551234", "Ann Smith"));
    ASSERT_TRUE(h.lines.ring(0, 7, 4000));
    // Rings come at 0, 4000 and 8000 ms. The answer at 8000 cancels the other four, which would
    // otherwise appear in the trace by 20000.
    h.clock.advance(20000);
    ASSERT_TRUE(h.lines.hangup(0));
    h.clock.advance(60000);

    EXPECT_EQ(h.traceText(), "offering@0,ring1@0,callinfo@0,ring2@4000,ring3@8000,connected@8000,"
                             "disconnected@20000,idle@20500");
    EXPECT_EQ(h.deepest, 1) << "an event was delivered from inside an operation";

    // After the deallocation there is no current call, so the handle has to come from lastCall().
    const std::uint32_t hCall = h.lines.lastCall(0);
    const SimCallRecord* call = h.lines.findCall(hCall);
    ASSERT_NE(call, nullptr);
    EXPECT_TRUE(call->deallocated);
    EXPECT_EQ(h.lines.currentCall(0), 0u);
    LineCallInfo info;
    // The handle is dead for line operations, while findCall() above still gives the record for
    // inspection.
    EXPECT_EQ(h.lines.lineGetCallInfo(hCall, info), LINEERR_INVALCALLHANDLE);
    (void)hLine;
}

TEST(SimLines, CallInfoGivesTheLineAndTheCallerOnceAnnounced)
{
    SimHarness h;
    const std::uint32_t hLine = h.open(0);
    ASSERT_TRUE(h.lines.ring(0, 3, 4000));
    h.clock.advance(1);
    const std::uint32_t hCall = h.lines.currentCall(0);
    LineCallInfo info;
    ASSERT_EQ(h.lines.lineGetCallInfo(hCall, info), 0);
    EXPECT_EQ(info.hLine, hLine);
    // A ringing call can be queried before its caller is known; the flags then say unknown and the
    // number is empty.
    EXPECT_EQ(info.callerIdFlags, LINECALLPARTYID_UNKNOWN);
    EXPECT_TRUE(info.callerId.isEmpty());

    ASSERT_TRUE(h.lines.callerId(0, "5551234", "Ann"));
    h.clock.advance(1);
    ASSERT_EQ(h.lines.lineGetCallInfo(hCall, info), 0);
    EXPECT_EQ(info.callerId, "5551234");
    EXPECT_EQ(info.callerIdName, "Ann");
    EXPECT_EQ(info.callerIdFlags, LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME);
}

TEST(SimLines, CallerIdentityFollowsTheFirstRing)
{
    struct Case {
        const char* name;
        int atMs; // -1: before the call
        const char* number;
        const char* callerName;
        // Left empty, the flags follow from what is given: a number, a name, both, or unknown for
        // neither. Blocked cannot be derived from empty strings, so the withheld row sets it.
        std::optional<std::uint32_t> flags;
        const char* trace;
        std::uint32_t expectedFlags;
    };
    const Case cases[] = {
        {"before the call",
         -1,
         "5551234",
         "",
         {},
         "offering@0,ring1@0,callinfo@0,ring2@4000",
         LINECALLPARTYID_ADDRESS},
        {"between rings",
         2500,
         "5551234",
         "Bob",
         {},
         "offering@0,ring1@0,callinfo@2500,ring2@4000",
         LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME},
        {"withheld", 100, "", "", LINECALLPARTYID_BLOCKED,
         "offering@0,ring1@0,callinfo@100,ring2@4000", LINECALLPARTYID_BLOCKED},
        {"nothing known",
         100,
         "",
         "",
         {},
         "offering@0,ring1@0,callinfo@100,ring2@4000",
         LINECALLPARTYID_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHarness h;
        h.open(0);
        // An identity given ahead of the call must be set before ring(), the others once the call
        // has reached their time.
        if (c.atMs < 0) {
            EXPECT_TRUE(h.lines.callerId(0, c.number, c.callerName, c.flags));
        }
        EXPECT_TRUE(h.lines.ring(0, 2, 4000));
        if (c.atMs >= 0) {
            h.clock.advance(c.atMs);
            EXPECT_TRUE(h.lines.callerId(0, c.number, c.callerName, c.flags));
        }
        // Long enough for the second ring at 4000 ms in every row, and short of the disconnect
        // that unanswered ringing leads to at 12000.
        h.clock.advance(5000);
        EXPECT_EQ(h.traceText(), c.trace);
        LineCallInfo info;
        ASSERT_EQ(h.lines.lineGetCallInfo(h.lines.currentCall(0), info), 0);
        EXPECT_EQ(info.callerIdFlags, c.expectedFlags);
        EXPECT_EQ(info.callerId, c.number);
    }
}

TEST(SimLines, PickupOnAnExtensionStopsTheRingsAndNothingElseIsSeen)
{
    SimHarness h;
    h.open(0);
    EXPECT_TRUE(h.lines.ring(0, 7, 4000));
    // Three rings have come by 9000 ms, and the fourth would be due at 12000.
    h.clock.advance(9000);
    ASSERT_TRUE(h.lines.pickup(0));
    // Two minutes pass without a ring, a disconnect or any other event, so a program cannot learn
    // of the pickup from the line.
    h.clock.advance(120000);
    EXPECT_EQ(h.traceText(), "offering@0,ring1@0,ring2@4000,ring3@8000");

    // The pickup timer of the program then takes the line.
    EXPECT_EQ(h.lines.lineAnswer(h.lines.currentCall(0)), 0);
    h.clock.advance(1);
    EXPECT_EQ(h.trace.last(), "connected@129000");
}

TEST(SimLines, RingingThatRunsOutDisconnectsTwoIntervalsAfterTheLastRing)
{
    SimHarness h;
    h.open(0);
    // Ring 99 never comes, so the call is not answered and the hook just drops it after the
    // disconnect.
    AnswerAtRing(h, 99);
    EXPECT_TRUE(h.lines.ring(0, 3, 4000));
    // The last ring is at 8000 ms; two intervals of 4000 later the caller gives up at 16000, and
    // the drop follows at 16500.
    h.clock.advance(30000);
    EXPECT_EQ(h.traceText(),
              "offering@0,ring1@0,ring2@4000,ring3@8000,disconnected@16000,idle@16500");
}

TEST(SimLines, PickupTimerBeatsTheGiveUpAndTheSilentCallStaysConnected)
{
    SimHarness h;
    h.open(0);
    EXPECT_TRUE(h.lines.ring(0, 2, 4000));
    // The program's pickup timer: the learnt interval plus its 100 ms margin.
    h.clock.advance(8100);
    // The last ring was at 4000 ms, so the caller would give up at 12000. Answering at 8100
    // cancels that, and a minute of silence then ends nothing.
    EXPECT_EQ(h.lines.lineAnswer(h.lines.currentCall(0)), 0);
    h.clock.advance(60000);
    EXPECT_EQ(h.traceText(), "offering@0,ring1@0,ring2@4000,connected@8100");
}

TEST(SimLines, RingsReachOnlyALineThatAskedForThem)
{
    SimHarness h;
    std::uint32_t hLine = 0;
    // Opened directly and without lineSetStatusMessages, so no ring messages are asked for.
    ASSERT_EQ(h.lines.lineOpen(h.hLineApp, 0, hLine, 0x30000, 0, 6, 8), 0);
    EXPECT_TRUE(h.lines.ring(0, 3, 1000));
    h.clock.advance(5000);
    // The rings still take place unseen: the last is at 2000 ms, and two intervals of 1000 later
    // the call disconnects at 4000.
    EXPECT_EQ(h.traceText(), "offering@0,disconnected@4000");
}

TEST(SimLines, KeysAreReportedOnlyWhileMonitoredAndConnected)
{
    SimHarness h;
    h.open(0);
    EXPECT_TRUE(h.lines.ring(0, 5, 4000));
    h.clock.advance(10);
    const std::uint32_t hCall = h.lines.currentCall(0);
    EXPECT_TRUE(h.lines.keys(0, "9")); // still ringing: nobody hears it
    h.clock.advance(10);
    ASSERT_EQ(h.lines.lineAnswer(hCall), 0);
    EXPECT_TRUE(h.lines.keys(0, "1")); // connected, not yet monitored
    h.clock.advance(1000);
    ASSERT_EQ(h.lines.lineMonitorDigits(hCall, LINEDIGITMODE_DTMF), 0);
    h.trace.clear();
    // Keys are 300 ms apart with the first one at once, which gives 1020, 1320 and 1620 ms.
    EXPECT_TRUE(h.lines.keys(0, "12#", 300));
    h.clock.advance(2000);
    EXPECT_EQ(h.traceText(), "digit:1@1020,digit:2@1320,digit:#@1620");
    EXPECT_EQ(h.lastParam2, LINEDIGITMODE_DTMF);
}

TEST(SimLines, EverySixteenKeysRoundTrip)
{
    SimHarness h;
    h.open(0);
    EXPECT_TRUE(h.lines.ring(0, 5, 4000));
    h.clock.advance(1);
    const std::uint32_t hCall = h.lines.currentCall(0);
    h.lines.lineAnswer(hCall);
    h.lines.lineMonitorDigits(hCall, LINEDIGITMODE_DTMF);
    h.clock.advance(1);
    QString heard;
    h.react = [&](std::uint32_t, std::uint32_t msg, std::uint32_t p1, std::uint32_t) {
        // The digit is in the low 16 bits of the first parameter; the mask keeps whatever is above
        // out of the character.
        if (msg == LINE_MONITORDIGITS)
            heard += QChar(static_cast<char16_t>(p1 & 0xFFFF));
    };
    EXPECT_TRUE(h.lines.keys(0, "0123456789*#abcd", 100));
    h.clock.advance(5000);
    // Letters keyed in lower case are reported in upper case.
    EXPECT_EQ(heard, "0123456789*#ABCD");
}

TEST(SimLines, GeneratedToneIsHeardAndReportedWhenDone)
{
    SimHarness h;
    h.open(0);
    EXPECT_TRUE(h.lines.ring(0, 5, 4000));
    h.clock.advance(1);
    const std::uint32_t hCall = h.lines.currentCall(0);
    h.lines.lineAnswer(hCall);
    h.clock.advance(1);
    h.trace.clear();
    // A duration of 0 asks for the default length. The tone starts at 2 ms, which is the 2 in the
    // expected time.
    ASSERT_EQ(h.lines.lineGenerateDigits(hCall, LINEDIGITMODE_DTMF, "*", 0), 0);
    h.clock.advance(1000);
    EXPECT_EQ(h.traceText(), QStringLiteral("generate:done@%1").arg(2 + SimLines::kDefaultToneMs));

    const SimCallRecord* call = h.lines.findCall(hCall);
    EXPECT_EQ(call->heardEvents, QStringList{"tone:*"});
    // 8 samples to a millisecond. This is an ASSERT because the first 800 samples are taken from
    // the vector next.
    ASSERT_EQ(call->heardPcm.size(), std::size_t(SimLines::kDefaultToneMs * 8));
    // "*" is 941 Hz with 1209 Hz; a neighbouring key's 1336 Hz is absent.
    const std::span<const std::int16_t> first = std::span(call->heardPcm).first(800);
    EXPECT_GT(ToneShare(first, 941), 0.3);
    EXPECT_GT(ToneShare(first, 1209), 0.3);
    EXPECT_LT(ToneShare(first, 1336), 0.05);
}

TEST(SimLines, HangupDuringTheToneCancelsItBeforeTheDisconnect)
{
    SimHarness h;
    h.open(0);
    EXPECT_TRUE(h.lines.ring(0, 5, 4000));
    h.clock.advance(1);
    const std::uint32_t hCall = h.lines.currentCall(0);
    h.lines.lineAnswer(hCall);
    h.clock.advance(1);
    h.trace.clear();
    h.lines.lineGenerateDigits(hCall, LINEDIGITMODE_DTMF, "*", 0);
    // The tone began at 2 ms and is still sounding at 102, when the far end hangs up.
    h.clock.advance(100);
    EXPECT_TRUE(h.lines.hangup(0));
    h.clock.advance(1000);
    // Both events carry the same time, so their order is what counts: the program learns that its
    // tone was cut before it learns that the call is gone.
    EXPECT_EQ(h.traceText(), "generate:cancel@102,disconnected@102");
    // A tone counts as heard once it is complete, so a cancelled one leaves no entry.
    EXPECT_TRUE(h.lines.findCall(hCall)->heardEvents.isEmpty());
}

TEST(SimLines, OutgoingCallOutcomes)
{
    struct Case {
        const char* name;
        // Empty leaves the simulation's own outcome in force, an answer after 3000 ms.
        std::optional<SimOutgoing> outgoing;
        const char* trace;
    };
    const Case cases[] = {
        {"answers after a delay", SimOutgoing{SimOutgoing::Kind::Answer, 2000},
         "dialing@0,proceeding@0,connected@2000"},
        {"never answers", SimOutgoing{SimOutgoing::Kind::Never, 0}, "dialing@0,proceeding@0"},
        {"busy", SimOutgoing{SimOutgoing::Kind::Busy, 1000}, "dialing@0,proceeding@0,busy@1000"},
        {"default", std::nullopt, "dialing@0,proceeding@0,connected@3000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimHarness h;
        const std::uint32_t hLine = h.open(0);
        if (c.outgoing) {
            EXPECT_TRUE(h.lines.setNextOutgoing(0, *c.outgoing));
        }
        std::uint32_t hCall = 0;
        // lineMakeCall returns a positive request number on success and a negative error, so the
        // check is for more than 0 and not for 0.
        EXPECT_GT(h.lines.lineMakeCall(hLine, hCall, "5550100", 0), 0);
        EXPECT_NE(hCall, 0u);
        EXPECT_EQ(h.lines.findCall(hCall)->dialledNumber, "5550100");
        // A full minute, so that a line which never answers is seen to stay silent, and nothing
        // follows busy or connected.
        h.clock.advance(60000);
        EXPECT_EQ(h.traceText(), c.trace);
        // Whatever happened, the program's drop frees the line for the next call.
        h.trace.clear();
        EXPECT_EQ(h.lines.lineDrop(hCall), 0);
        h.clock.advance(1);
        EXPECT_EQ(h.traceText(), "idle@60000");
        // The call is deallocated once it is idle. Only then is the line asked for another one.
        EXPECT_EQ(h.lines.lineDeallocateCall(hCall), 0);
        std::uint32_t next = 0;
        EXPECT_GT(h.lines.lineMakeCall(hLine, next, "1", 0), 0);
    }
}

TEST(SimLines, OneCallAtATimeOnALine)
{
    SimHarness h;
    const std::uint32_t hLine = h.open(0);
    std::uint32_t hCall = 0;
    ASSERT_GT(h.lines.lineMakeCall(hLine, hCall, "1", 0), 0);
    std::uint32_t second = 0;
    EXPECT_EQ(h.lines.lineMakeCall(hLine, second, "2", 0), LINEERR_CALLUNAVAIL);
    // An outgoing call blocks the line for incoming ones too, and ring() reports that by returning
    // false.
    EXPECT_FALSE(h.lines.ring(0, 3, 1000));
    // A call that has not been dropped cannot be deallocated; it has to become idle first.
    EXPECT_EQ(h.lines.lineDeallocateCall(hCall), LINEERR_INVALCALLSTATE);
}

TEST(SimLines, DevicesShowEveryRowForm)
{
    // Each row gives a name and media modes, and the last one an API version as well. The empty
    // name is deliberate and must be passed on as it is.
    SimHarness h({{"Voice modem", 0x8 | 0x4 | 0x10},
                  {"Older modem", 0x4},
                  {"Data modem", 0x10},
                  {"", 0x8},
                  {"Old API", 0x8, 0x10004}});
    EXPECT_EQ(h.deviceCount, 5u);
    const struct {
        std::uint32_t device;
        std::int32_t result;
        const char* name;
        std::uint32_t modes;
    } rows[] = {{0, 0, "Voice modem", 0x1C},
                {1, 0, "Older modem", 0x4},
                {2, 0, "Data modem", 0x10},
                {3, 0, "", 0x8},
                {5, LINEERR_BADDEVICEID, "", 0}};
    for (const auto& row : rows) {
        LineDevCaps caps;
        EXPECT_EQ(h.lines.lineGetDevCaps(h.hLineApp, row.device, 0x20000, caps), row.result);
        EXPECT_EQ(caps.lineName, row.name);
        EXPECT_EQ(caps.mediaModes, row.modes);
    }
    std::uint32_t version = 0;
    // The range asked for reaches up to 0x30000, but this device stops at 0x10004, so that is what
    // is agreed.
    EXPECT_EQ(h.lines.lineNegotiateAPIVersion(h.hLineApp, 4, 0x10003, 0x30000, version), 0);
    EXPECT_EQ(version, 0x10004u);
    std::uint32_t hLine = 0;
    // Opening with 0x30000 goes beyond the version this device can agree to.
    EXPECT_EQ(h.lines.lineOpen(h.hLineApp, 4, hLine, 0x30000, 0, 6, 8),
              LINEERR_INCOMPATIBLEAPIVERSION);
    EXPECT_EQ(h.lines.lineOpen(h.hLineApp, 2, hLine, 0x30000, 0, 6, 0), LINEERR_INVALMEDIAMODE);
    // Device 1 offers 0x4, so asking for 8 is refused. The refusal must leave the device free, or
    // the next open would fail as well.
    EXPECT_EQ(h.lines.lineOpen(h.hLineApp, 1, hLine, 0x30000, 0, 6, 8), LINEERR_INVALMEDIAMODE);
    EXPECT_EQ(h.lines.lineOpen(h.hLineApp, 1, hLine, 0x30000, 0, 6, 4), 0);
    EXPECT_EQ(h.lines.lineOpen(h.hLineApp, 1, hLine, 0x30000, 0, 6, 4), LINEERR_ALLOCATED);
}

TEST(SimLines, InjectedFailuresReturnTheChosenResult)
{
    struct Case {
        const char* operation;
        // -1 makes the rule apply whatever the device.
        int device;
        // The number of calls that fail before the rule is used up; -1 keeps it until
        // clearFailures().
        int times;
    };
    const Case cases[] = {{"lineInitialize", -1, 1},
                          {"lineOpen", 0, 1},
                          {"lineSetStatusMessages", 0, 2},
                          {"lineGetDevCaps", -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        FakeClock clock;
        SimLines lines(clock);
        lines.failOperation(c.operation, -5, c.device, c.times);
        // Goes through the program's start-up as far as the operation under test and returns that
        // result. Every run begins again at lineInitialize, so it can be repeated with the rule in
        // force, used up or cleared.
        auto run = [&]() -> std::int32_t {
            std::uint32_t app = 0, count = 0, hLine = 0;
            const QString op = c.operation;
            std::int32_t r = lines.lineInitialize([](auto...) {}, "Parlowin", app, count);
            if (op == "lineInitialize" || r != 0)
                return r;
            LineDevCaps caps;
            r = lines.lineGetDevCaps(app, 0, 0x30000, caps);
            if (op == "lineGetDevCaps")
                return r;
            r = lines.lineOpen(app, 0, hLine, 0x30000, 0, 6, 8);
            if (r != 0)
                return r;
            const std::int32_t status = lines.lineSetStatusMessages(hLine, LINEDEVSTATE_RINGING, 0);
            // Without this the next run would find the line already open and fail for that reason.
            lines.lineClose(hLine);
            return status;
        };
        // A rule without an end cannot be run to its end, so three failures in a row stand for it.
        const int failing = c.times < 0 ? 3 : c.times;
        for (int i = 0; i < failing; ++i)
            EXPECT_EQ(run(), -5) << "call " << i;
        // A counted rule must be gone after its last failure, before anything clears it.
        if (c.times > 0) {
            EXPECT_EQ(run(), 0);
        }
        lines.clearFailures();
        EXPECT_EQ(run(), 0);
    }
}

TEST(SimLines, FailureOnOneDeviceLeavesTheOthers)
{
    SimHarness h({{"A", 8}, {"B", 8}});
    // The rule names device 1, so the same operation on device 0 must be unaffected.
    h.lines.failOperation("lineOpen", LINEERR_NODEVICE, 1);
    std::uint32_t hLine = 0;
    EXPECT_EQ(h.lines.lineOpen(h.hLineApp, 0, hLine, 0x30000, 0, 6, 8), 0);
    EXPECT_EQ(h.lines.lineOpen(h.hLineApp, 1, hLine, 0x30000, 0, 6, 8), LINEERR_NODEVICE);
}

TEST(SimLines, PendingEventsDieWithTheLinesAndAfterShutdown)
{
    // Clock and trace are declared outside the inner block, so both outlive the lines and a
    // leftover timer could still fire and be seen.
    FakeClock clock;
    QStringList trace;
    {
        SimLines lines(clock);
        std::uint32_t app = 0, count = 0, hLine = 0;
        lines.lineInitialize([&](auto...) { trace << "event"; }, "Parlowin", app, count);
        lines.lineOpen(app, 0, hLine, 0x30000, 0, 6, 8);
        EXPECT_TRUE(lines.ring(0, 5, 1000));
        // The ring's events are queued but not yet delivered; the shutdown has to discard them.
        EXPECT_EQ(lines.lineShutdown(app), 0);
        clock.advance(100);
        EXPECT_TRUE(trace.isEmpty());
        lines.lineInitialize([&](auto...) { trace << "event"; }, "Parlowin", app, count);
        lines.lineOpen(app, 0, hLine, 0x30000, 0, 6, 8);
        // This time nothing is shut down: the end of the block destroys the lines with events
        // pending, and the clock runs on afterwards.
        EXPECT_TRUE(lines.ring(0, 5, 1000));
    }
    clock.advance(10000);
    EXPECT_TRUE(trace.isEmpty());
}

TEST(SimLines, OnlyTheLastEndedCallsAreKeptSoMonthsOfCallsDoNotGrowTheLines)
{
    SimHarness h;
    const std::uint32_t hLine = h.open(0);
    std::vector<std::uint32_t> calls;
    for (std::size_t i = 0; i < SimLines::kKeptEndedCalls + 10; ++i) {
        std::uint32_t hCall = 0;
        ASSERT_GT(h.lines.lineMakeCall(hLine, hCall, "5550100", 0), 0);
        // The default outgoing call is answered after 3000 ms, so each of these calls was
        // connected before it ends.
        h.clock.advance(5000);
        ASSERT_EQ(h.lines.lineDrop(hCall), 0);
        h.clock.advance(1);
        ASSERT_EQ(h.lines.lineDeallocateCall(hCall), 0);
        calls.push_back(hCall);
    }
    // Ten more calls than are kept were made, so exactly the first ten records must be gone and
    // the rest still found.
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(h.lines.findCall(calls[i]) != nullptr, i >= 10) << i;
}

// The program's handles are those of the line half every line device shares:
// closing a line frees its calls on a simulated line as on a modem or a SIP account.
TEST(SimLines, ClosingALineReleasesItsCallsAsEveryLineDeviceDoes)
{
    SimHarness h;
    std::uint32_t hLine = h.open(0);
    std::uint32_t hCall = 0;
    ASSERT_GT(h.lines.lineMakeCall(hLine, hCall, "5550100", 0), 0);
    h.clock.advance(5000);
    // The clock is not advanced after the drop, so the program has not yet been told that the call
    // is idle when it closes the line.
    ASSERT_EQ(h.lines.lineDrop(hCall), 0);
    ASSERT_EQ(h.lines.lineClose(hLine), 0);

    // The close has already freed the call, so the program's own late deallocation finds no
    // handle.
    EXPECT_EQ(h.lines.lineDeallocateCall(hCall), LINEERR_INVALCALLHANDLE);
    const SimCallRecord* call = h.lines.findCall(hCall);
    ASSERT_NE(call, nullptr) << "the record outlives the call";
    EXPECT_TRUE(call->deallocated);
    hLine = h.open(0);
    std::uint32_t next = 0;
    // Had the old call still held the line, this one would be refused as unavailable.
    EXPECT_GT(h.lines.lineMakeCall(hLine, next, "5550101", 0), 0);
}

// Fault injection is one step the shared line half takes before each operation.
TEST(SimLines, EveryOperationOfTheSharedLineHalfCanBeMadeToFail)
{
    using Op = std::function<std::int32_t(SimHarness&, std::uint32_t hLine, std::uint32_t hCall)>;
    struct Case {
        const char* operation;
        Op run;
    };
    // The default format is one that both wave devices accept, so these opens fail through the
    // injected rule alone.
    WaveFormat line;
    const Case cases[] = {
        {"lineNegotiateAPIVersion",
         [](SimHarness& h, auto, auto) {
             std::uint32_t v = 0;
             return h.lines.lineNegotiateAPIVersion(h.hLineApp, 0, 0x10003, 0x30000, v);
         }},
        {"lineGetCallInfo",
         [](SimHarness& h, auto, std::uint32_t hCall) {
             LineCallInfo info;
             return h.lines.lineGetCallInfo(hCall, info);
         }},
        {"lineGetID",
         [](SimHarness& h, auto, std::uint32_t hCall) {
             std::int32_t id = 0;
             return h.lines.lineGetID(0, hCall, LINECALLSELECT_CALL, "wave/in", id);
         }},
        {"lineSetStatusMessages",
         [](SimHarness& h, std::uint32_t hLine, auto) {
             return h.lines.lineSetStatusMessages(hLine, LINEDEVSTATE_RINGING, 0);
         }},
        {"lineShutdown",
         [](SimHarness& h, auto, auto) { return h.lines.lineShutdown(h.hLineApp); }},
        {"waveInOpen",
         [line](SimHarness& h, auto, auto) {
             std::uint32_t w = 0;
             return h.lines.waveInOpen(w, 0, line, nullptr);
         }},
        {"waveOutOpen",
         [line](SimHarness& h, auto, auto) {
             std::uint32_t w = 0;
             return h.lines.waveOutOpen(w, 0, line, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        SimHarness h;
        const std::uint32_t hLine = h.open(0);
        std::uint32_t hCall = 0;
        // Gives the operations that work on a call a live handle. The harness is new for each row,
        // because some of them use it up.
        ASSERT_GT(h.lines.lineMakeCall(hLine, hCall, "5550100", 0), 0);
        h.lines.failOperation(c.operation, -5, -1, 1);
        EXPECT_EQ(c.run(h, hLine, hCall), -5);
        // The same arguments succeed at the second try, which shows that the injected failure came
        // before the operation changed anything.
        EXPECT_EQ(c.run(h, hLine, hCall), 0) << "the rule was for one call";
    }
}

TEST(SimLines, AShutdownClosesTheLinesWhateverLineCloseIsMadeToAnswer)
{
    SimHarness h;
    std::uint32_t hLine = h.open(0);
    h.lines.failOperation("lineClose", LINEERR_OPERATIONFAILED);
    // The refused close leaves the line open, which is the state the shutdown has to deal with.
    EXPECT_EQ(h.lines.lineClose(hLine), LINEERR_OPERATIONFAILED);
    ASSERT_EQ(h.lines.lineShutdown(h.hLineApp), 0);
    std::uint32_t app = 0, count = 0;
    ASSERT_EQ(h.lines.lineInitialize([](auto...) {}, "Parlowin", app, count), 0);
    // Opening the line again is the proof: had the shutdown left it open, this would answer that
    // it is already allocated.
    EXPECT_EQ(h.lines.lineOpen(app, 0, hLine, 0x30000, 0, 6, 8), 0);
}
