/*
 * Plays telephone events into the call handling and checks the order of what it does in response.
 * A fake line delivers the events, a fake clock runs the delays, and trace collects events and
 * actions in one list, so a single comparison shows what happened and in which order. A call goes
 * from offering and rings through answer, connect and disconnect to idle. At the connect,
 * autoAnswered and dialOutPending decide whether it is greeted (later kind A), recorded as
 * outgoing (O) or as picked up (M). Handles such as 101 tie an event to its line.
 */
#include "calls/CallOperations.h"
#include "tests/support/LineFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Line 0 open and calibrated (4100 x5, 4150), rings 4000 ms apart, the system
// answering at the third ring unless a test says otherwise.
struct TwoOpenLines : LineFixture {
    TwoOpenLines() { openLines({0, 2}); }
    LineState& line(int n) { return core.lineTable.line[static_cast<std::size_t>(n)]; }
};
// The fixture is kept apart from ::testing::Test so that the plain tests can build a fresh one for
// each row of their tables.
struct CallStatesTest : TwoOpenLines, ::testing::Test {};

TEST_F(CallStatesTest, CallAnsweredByTheSystemIsRecordedAsKindA)
{
    tel.connectAfterAnswerMs = 200;
    tel.generateDoneAfterMs = 800;
    tel.idleAfterDropMs = 100;
    offerAndRing(0, 101, 3);
    clock.advance(200);
    ASSERT_EQ(SendStarTone(core, 0), 0); // what the end of the greeting does
    clock.advance(800);
    tel.disconnected(101);
    // 500 ms from the disconnect to the drop and 100 more until the line reports idle.
    clock.advance(600);
    EXPECT_EQ(trace.str(), "offering,rules,ring1,ring2,ring3,answer,connected,monitor,greeting,"
                           "tone,generated,record:A,disconnected,reset,drop,idle,dealloc");
    EXPECT_EQ(callEvents(),
              (QStringList{"Line0Ring...", "Line0Start Recording", "Line0Disconnected"}));
    EXPECT_EQ(line(0).recordKind, "A");
    EXPECT_EQ(line(0).recording, 0);
    EXPECT_EQ(line(0).hCall, 0u);
    EXPECT_TRUE(timer3Disabled[0]);
    EXPECT_TRUE(timer2Disabled[0]);
    // One entry: the disconnect stops the recording and resets the device, and the idle that
    // follows does not do so again.
    EXPECT_EQ(audio.resets, std::vector<std::uint32_t>{0x500});
}

TEST_F(CallStatesTest, CallPickedUpOnAnExtensionIsRecordedAsKindM)
{
    // Five rings are never reached, so only the missing third ring can lead to an answer: the
    // timer runs 4100 ms from ring 2.
    core.setup.txtRings = "5";
    tel.connectAfterAnswerMs = 300;
    tel.idleAfterDropMs = 50;
    offerAndRing(0, 101, 2);
    clock.advance(4099);
    EXPECT_EQ(trace.str(), "offering,rules,ring1,ring2");
    clock.advance(1); // ring 3 is now overdue: someone answered
    clock.advance(300);
    tel.disconnected(101);
    clock.advance(499);
    EXPECT_FALSE(trace.has("drop"));
    clock.advance(51);
    EXPECT_EQ(trace.str(), "offering,rules,ring1,ring2,answer,connected,monitor,record:M,"
                           "disconnected,reset,drop,idle,dealloc");
    // The trace shows an answer either way; this flag is what tells a pickup from an answer by
    // ring count.
    EXPECT_EQ(line(0).autoAnswered, 0);
    EXPECT_EQ(callEvents(),
              (QStringList{"Line0Ring...", "Line0Start Recording", "Line0Disconnected"}));
}

TEST_F(CallStatesTest, ACallConnectedOnAPhoneAfterACallTheSystemAnsweredIsKindM)
{
    // A line whose phones answer without the program (an exchange line) gets a
    // connected call it never answered: the call before it must not make the
    // program greet this one. Such a line rings on its own clock.
    line(0).ownRingCadence = 6000;
    tel.connectAfterAnswerMs = 200;
    tel.generateDoneAfterMs = 800;
    tel.idleAfterDropMs = 100;
    offerAndRing(0, 101, 3);
    clock.advance(200);
    ASSERT_EQ(SendStarTone(core, 0), 0);
    clock.advance(800);
    tel.disconnected(101);
    clock.advance(600);
    ASSERT_EQ(line(0).recordKind, "A");

    core.setup.txtRings = "5";
    offerAndRing(0, 102, 1);
    trace.clear();
    tel.connected(102);
    clock.advance(100);
    // No answer before connected: a phone took the call, so the program may neither greet it nor
    // keep the A of the last one.
    EXPECT_EQ(trace.str(), "connected,monitor,record:M");
    EXPECT_EQ(line(0).recordKind, "M");
    EXPECT_EQ(line(0).autoAnswered, 0);
}

TEST_F(CallStatesTest, OutgoingCallStartsItsRecordingOneSecondAfterConnecting)
{
    std::uint32_t hCall = 0;
    ASSERT_GT(tel.lineMakeCall(line(0).hLine, hCall, "5551234", 0), 0);
    line(0).hCall = hCall;
    // -1 marks a dialled call that has yet to connect; the connect sets it back to 0 before the
    // recording starts.
    line(0).dialOutPending = -1;
    line(0).autoAnswered = 0;
    trace.clear();
    tel.connected(hCall);
    clock.advance(999);
    EXPECT_EQ(trace.str(), "connected,monitor");
    EXPECT_EQ(line(0).dialOutPending, 0);
    clock.advance(1);
    EXPECT_EQ(trace.str(), "connected,monitor,record:O,dialout");
    EXPECT_EQ(callEvents(), QStringList{"Line0Start Recording"});
    clock.advance(5000); // Timer4 fires once
    EXPECT_EQ(trace.items.count("record:O"), 1);
}

TEST_F(CallStatesTest, ACallDialledOnAPhoneOfTheLineIsRecordedAsKindONamedByTheNumber)
{
    tel.dialledOnExtension(0, 301, "5550123");
    EXPECT_EQ(line(0).hCall, 301u);
    EXPECT_EQ(line(0).callerSuffix, "~5550123");
    EXPECT_EQ(core.settings.ReadSetting("Made", "1"), "5550123");
    // A busy line, or a call the line does not say was dialled, is no such call.
    tel.dialledOnExtension(0, 302, "5550999");
    tel.dialledOnExtension(2, 303, "");
    EXPECT_EQ(line(0).hCall, 301u);
    EXPECT_EQ(line(2).hCall, 0u);
    EXPECT_EQ(core.settings.ReadSetting("Made", "2"), "");
    tel.connected(301);
    clock.advance(1000);
    // All three reports are in the trace, though only the first was taken: the trace notes what
    // the line sent, not what was accepted.
    EXPECT_EQ(trace.str(), "dialling,dialling,dialling,connected,monitor,record:O,dialout");
    EXPECT_EQ(callEvents(), (QStringList{"Line0Dialled on a phone of the house: 5550123",
                                         "Line0Start Recording"}));
}

// The connect decision, one row per combination of the two flags.
TEST_F(CallStatesTest, ConnectDecidesBetweenGreetingOutgoingAndPickup)
{
    struct Case {
        std::int32_t autoAnswered;
        std::int16_t dialOutPending;
        const char* traceAfterOneSecond;
        std::int16_t dialOutAfter;
    };
    const Case cases[] = {
        {1, 0, "connected,monitor,greeting", 0},
        {1, -1, "connected,monitor,greeting", -1}, // the greeting wins; pending stays
        {0, -1, "connected,monitor,record:O,dialout", 0},
        {0, 0, "connected,monitor,record:M", 0},
    };
    std::uint32_t hCall = 200;
    for (const Case& c : cases) {
        line(0).hCall = ++hCall;
        line(0).recording = 0; // each case a new call on a line that records nothing
        tel.offer(0, hCall);   // makes the handle known to the fake
        // The flags are set after the offer and just before the connect, so nothing the offer does
        // can change them.
        line(0).autoAnswered = c.autoAnswered;
        line(0).dialOutPending = c.dialOutPending;
        trace.clear();
        tel.connected(hCall);
        // Long enough for the outgoing recording's one second; a greeted call shows no recording,
        // as no tone is sent here.
        clock.advance(1000);
        EXPECT_EQ(trace.str(), c.traceAfterOneSecond) << c.autoAnswered << c.dialOutPending;
        EXPECT_EQ(line(0).dialOutPending, c.dialOutAfter);
    }
}

TEST_F(CallStatesTest, DisconnectWithoutRecordingStillHangsUp)
{
    offerAndRing(0, 101, 1);
    trace.clear();
    line(0).digits = "12";
    tel.disconnected(101);
    clock.advance(500);
    // No reset in the trace, since nothing was recorded, but the hang-up still comes and the keyed
    // digits are dropped.
    EXPECT_EQ(trace.str(), "disconnected,drop");
    EXPECT_TRUE(audio.resets.empty());
    EXPECT_EQ(line(0).digits, "");
}

TEST_F(CallStatesTest, StoppingClearsRecordingBeforeResettingTheDevice)
{
    offerAndRing(0, 101, 1);
    line(0).recording = 1;
    line(0).hWaveIn = 0x777;
    // -1 is neither on nor off, so a reset that never came would show.
    std::int32_t recordingSeenByReset = -1;
    // Notes the flag at the moment of the reset. waveInReset hands back the pending buffers, and a
    // handler that still saw recording set could take them for live sound and queue them again.
    struct ProbeAudio : FakeAudio {
        using FakeAudio::FakeAudio;
        std::function<void()> onReset;
        std::int32_t waveInReset(std::uint32_t h) override
        {
            onReset();
            return FakeAudio::waveInReset(h);
        }
    } probe(trace);
    probe.onReset = [&] { recordingSeenByReset = line(0).recording; };
    core.audio = &probe;
    tel.disconnected(101);
    EXPECT_EQ(recordingSeenByReset, 0);
    EXPECT_EQ(probe.resets, std::vector<std::uint32_t>{0x777});
}

TEST_F(CallStatesTest, OfferingRefreshesRingsToAnswerAndClearsTheSuffix)
{
    struct Case {
        const char* txtRings;
        std::int32_t expected;
    };
    // The field is read as a leading number, text without one gives 0, and halves go to the even
    // neighbour: 2.5 gives 2, 3.5 gives 4.
    for (const Case c : {Case{"4", 4}, Case{"2.5", 2}, Case{"3.5", 4}, Case{"abc", 0}, Case{"", 0},
                         Case{" 6 rings", 6}}) {
        core.setup.txtRings = c.txtRings;
        line(0).callerSuffix = "~123";
        tel.offer(0, 101);
        EXPECT_EQ(core.lineTable.ringsToAnswer, c.expected) << c.txtRings;
        EXPECT_EQ(line(0).callerSuffix, "");
        EXPECT_EQ(line(0).hCall, 101u);
    }
}

TEST_F(CallStatesTest, RingRulesMayReplaceTheRingsField)
{
    // The rules run after the field has been read; the other way round the field would overwrite
    // the 5.
    core.hooks.ApplyRingRules = [this] { core.lineTable.ringsToAnswer = 5; };
    tel.offer(2, 102);
    EXPECT_EQ(core.lineTable.ringsToAnswer, 5);
    EXPECT_EQ(line(2).hCall, 102u);
    EXPECT_EQ(callEvents(), QStringList{"Line2Ring..."});
}

TEST_F(CallStatesTest, OfferingReadsTheRingsFieldThroughTheSetupDialog)
{
    core.setup.loaded = false;
    // Empty until the dialog is loaded: read too early, it would give 0 instead of 8.
    core.setup.txtRings = "";
    core.hooks.LoadSetupDialog = [this] {
        core.setup.txtRings = "8";
        core.setup.loaded = true;
    };
    tel.offer(0, 101);
    EXPECT_EQ(core.lineTable.ringsToAnswer, 8);
}

TEST_F(CallStatesTest, OfferingWhoseCallInfoFailsIsNotEnteredButItsRingsCount)
{
    tel.callInfoResult[101] = tapi::LINEERR_OPERATIONFAILED;
    offerAndRing(0, 101, 1);
    EXPECT_EQ(line(0).hCall, 0u);
    EXPECT_TRUE(callEvents().isEmpty());
    clock.advance(4100); // pickup timer: answers a line without a call, which fails quietly
    // No rules and no journal line, but ring1 started the pickup timer all the same.
    EXPECT_EQ(trace.str(), "offering,ring1,answer:0");
}

TEST_F(CallStatesTest, OfferingOnALineThatIsNotOpenIsIgnored)
{
    tel.offer(1, 101);
    EXPECT_EQ(trace.str(), "offering");
    EXPECT_TRUE(callEvents().isEmpty());
    for (const auto& l : core.lineTable.line)
        EXPECT_EQ(l.hCall, 0u);
}

TEST_F(CallStatesTest, EventsForUnknownCallsAreIgnored)
{
    offerAndRing(0, 101, 1);
    trace.clear();
    const QStringList before = callEvents();
    tel.connected(999);
    tel.disconnected(999);
    tel.idle(999);
    tel.generateDone(999);
    tel.deliver(999, tapi::LINE_CALLSTATE, 0x10 /* DIALTONE: not handled */);
    tel.deliver(101, tapi::LINE_CALLSTATE, 0x10);
    tel.deliver(101, 3 /* LINE_CLOSE */, 0);
    // Covers the 500 ms until a drop and the second until an outgoing recording, so a timer armed
    // by mistake would show in the trace.
    clock.advance(2000);
    EXPECT_EQ(trace.str(), "connected,disconnected,idle,generated");
    EXPECT_EQ(callEvents(), before);
    EXPECT_EQ(line(0).hCall, 101u);
}

TEST_F(CallStatesTest, OnlyAPureCallerIdChangeReachesTheCallerIdHandler)
{
    QList<int> seen;
    core.hooks.OnCallerId = [&](int n) { seen << n; };
    tel.offer(2, 102);
    // The caller's bit is there, but with another beside it: the handler wants that value alone,
    // not the bit among others.
    tel.callerId(102, tapi::LINECALLINFOSTATE_CALLERID | 0x4000);
    tel.callerId(102, 0x4000);
    EXPECT_TRUE(seen.isEmpty());
    tel.callerId(102);
    EXPECT_EQ(seen, QList<int>{2});
}

TEST_F(CallStatesTest, KeypadTonesGoToTheirLine)
{
    QString keys;
    core.hooks.OnDigit = [&](int n, QChar k) { keys += QString::number(n) + k; };
    tel.offer(2, 102);
    for (const QChar k : QStringLiteral("0123456789*#ABCD"))
        tel.digit(102, k);
    tel.digit(555, u'9');                                    // no line has that call
    tel.deliver(102, tapi::LINE_MONITORDIGITS, 0xABCD0031u); // only the low word counts
    // Each key is preceded by its line number, 2; the last pair, 21, comes from the low word
    // 0x0031, which is the character 1.
    EXPECT_EQ(keys, "202122232425262728292*2#2A2B2C2D21");
}

TEST_F(CallStatesTest, LowWordToIntegerIsSigned)
{
    // Values from 0x8000 up become negative: 0x8000 is 32768 - 65536 = -32768. The high word is
    // cut off, so 0x12340023 gives 0x23.
    EXPECT_EQ(LowWordToInteger(0x31), 0x31);
    EXPECT_EQ(LowWordToInteger(0x7FFF), 32767);
    EXPECT_EQ(LowWordToInteger(0x8000), -32768);
    EXPECT_EQ(LowWordToInteger(0xFFFF), -1);
    EXPECT_EQ(LowWordToInteger(0x12340023), 0x23);
}

TEST_F(CallStatesTest, DialledCallThatNeverConnectedMakesTheNextConnectOutgoing)
{
    line(0).dialOutPending = -1; // the dialled call went IDLE without connecting
    line(0).autoAnswered = 0;
    core.setup.txtRings = "9";
    tel.connectAfterAnswerMs = 100;
    offerAndRing(0, 101, 1);
    // The pickup timer at 4100, the connect 100 later, the outgoing recording 1000 after that.
    clock.advance(4100 + 100 + 1000);
    EXPECT_EQ(trace.str(), "offering,rules,ring1,answer,connected,monitor,record:O,dialout");
}

TEST_F(CallStatesTest, CancelledStarToneStillStartsAnswerRecording)
{
    tel.connectAfterAnswerMs = 0;
    offerAndRing(0, 101, 3);
    // Runs what is due now; without it the connect, 0 ms after the answer, has not been delivered
    // yet.
    clock.advance(0);
    ASSERT_EQ(SendStarTone(core, 0), 0);
    tel.deliver(101, tapi::LINE_GENERATE, 0x10 /* LINEGENERATETERM_CANCEL */);
    // A cancelled tone ends the wait just as a finished one does.
    EXPECT_EQ(line(0).recordKind, "A");
    EXPECT_EQ(line(0).autoAnswered, 1);
    EXPECT_TRUE(trace.str().ends_with("tone,record:A"));
}

TEST_F(CallStatesTest, RecordingStartedAfterTheDisconnectEndsAtIdle)
{
    tel.connectAfterAnswerMs = 0;
    tel.idleAfterDropMs = 0;
    offerAndRing(0, 101, 3);
    clock.advance(0);
    ASSERT_EQ(SendStarTone(core, 0), 0);
    tel.disconnected(101); // caller gone during the tone
    tel.generateDone(101); // the cancelled tone is reported after it
    // The disconnect came before this recording began and could not stop it, so idle has to: hence
    // the reset after idle and before dealloc.
    EXPECT_EQ(line(0).recording, 1);
    clock.advance(500);
    EXPECT_EQ(line(0).recording, 0);
    EXPECT_TRUE(trace.str().ends_with("disconnected,generated,record:A,drop,idle,reset,dealloc"))
        << trace.str();
}

TEST_F(CallStatesTest, AnsweredFlagStaysUntilAPickupClearsIt)
{
    tel.connectAfterAnswerMs = 0;
    tel.idleAfterDropMs = 0;
    offerAndRing(0, 101, 3);
    clock.advance(0);
    tel.disconnected(101);
    clock.advance(500);
    EXPECT_EQ(line(0).hCall, 0u);
    EXPECT_EQ(line(0).autoAnswered, 1);
    trace.clear();
    offerAndRing(0, 102, 2);
    clock.advance(4100);
    // Two rings miss the count of three, so the pickup timer answers and clears the flag left by
    // the first call; still set, it would have led to a greeting.
    EXPECT_EQ(line(0).autoAnswered, 0);
    EXPECT_EQ(trace.str(), "offering,rules,ring1,ring2,answer,connected,monitor,record:M");
}

TEST_F(CallStatesTest, IdleStopsThePickupAndLimitTimersAndFreesTheCall)
{
    core.setup.txtRings = "9";
    offerAndRing(0, 101, 2);
    tel.idle(101); // caller gave up; the network cleared the call
    EXPECT_EQ(line(0).hCall, 0u);
    EXPECT_TRUE(timer2Disabled[0]);
    EXPECT_FALSE(rings.Timer1(0).isEnabled());
    // Well past the 4100 ms of the pickup timer: an answer in the trace would mean it had not been
    // stopped.
    clock.advance(10000);
    EXPECT_EQ(trace.str(), "offering,rules,ring1,ring2,idle,dealloc");
}

TEST_F(CallStatesTest, OutgoingCallEndingWithinItsFirstSecondIsNotRecorded)
{
    std::uint32_t hCall = 0;
    tel.lineMakeCall(line(0).hLine, hCall, "5551234", 0);
    line(0).hCall = hCall;
    line(0).dialOutPending = -1;
    tel.idleAfterDropMs = 0;
    trace.clear();
    tel.connected(hCall);
    clock.advance(300);
    tel.disconnected(hCall);
    clock.advance(2000);
    // dialout still appears, at the disconnect, though record:O does not: the call ended after 300
    // ms, before its second was up.
    EXPECT_EQ(trace.str(), "connected,monitor,disconnected,dialout,drop,idle,dealloc");
    EXPECT_EQ(callEvents(), QStringList{"Line0Disconnected"});
}

TEST(CallStates, ADialledCallsBusyOrUnansweredFarEndIsJournaledAndShown)
{
    struct Case {
        const char* name;
        bool dialled;
        std::uint32_t state, mode;
        QStringList journal;
        QStringList shown; // in the dial-out window
    };
    const Case cases[] = {
        {"busy",
         true,
         tapi::LINECALLSTATE_BUSY,
         tapi::LINEBUSYMODE_STATION,
         {"Line0Busy"},
         {"farend:Busy"}},
        {"no answer",
         true,
         tapi::LINECALLSTATE_DISCONNECTED,
         tapi::LINEDISCONNECTMODE_NOANSWER,
         {"Line0No Answer", "Line0Disconnected"},
         {"farend:No Answer"}},
        {"refused otherwise",
         true,
         tapi::LINECALLSTATE_DISCONNECTED,
         tapi::LINEDISCONNECTMODE_NORMAL,
         {"Line0Disconnected"},
         {}},
        {"a caller who gave up ringing",
         false,
         tapi::LINECALLSTATE_DISCONNECTED,
         tapi::LINEDISCONNECTMODE_NOANSWER,
         {"Line0Ring...", "Line0Disconnected"},
         {}},
    };
    std::uint32_t offered = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoOpenLines f;
        std::uint32_t hCall = 0;
        if (c.dialled) {
            ASSERT_GT(f.tel.lineMakeCall(f.line(0).hLine, hCall, "5551234", 0), 0);
            f.line(0).hCall = hCall;
            f.line(0).dialOutPending = -1;
        } else {
            // The disconnect mode is the same as in the no answer row; only a dialled call may
            // report it, so here it is not journaled or shown.
            hCall = ++offered;
            f.offerAndRing(0, hCall, 1);
        }
        // Clears the trace only: the journal keeps the Ring... line that the last row expects.
        f.trace.clear();
        f.tel.deliver(hCall, tapi::LINE_CALLSTATE, c.state, c.mode);
        EXPECT_EQ(f.callEvents(), c.journal);
        EXPECT_EQ(f.trace.items.filter(QRegularExpression("^farend:")), c.shown) << f.trace.str();
    }
}

TEST_F(CallStatesTest, DropHookArmsTheHangUpAndRefusesBadLines)
{
    offerAndRing(0, 101, 1);
    trace.clear();
    core.hooks.EnableDropCall(7);
    core.hooks.EnableDropCall(-1);
    core.hooks.EnableDropCall(0);
    clock.advance(499);
    EXPECT_EQ(trace.str(), "");
    clock.advance(1);
    EXPECT_EQ(trace.str(), "drop");
    clock.advance(5000); // once only
    EXPECT_EQ(trace.items.count("drop"), 1);
}

TEST_F(CallStatesTest, CallOperationsRefuseLinesOutsideTheTable)
{
    for (int n : {-1, 4, 100}) {
        EXPECT_EQ(AnswerCall(core, n), tapi::LINEERR_INVALPARAM);
        EXPECT_EQ(DropCall(core, n), tapi::LINEERR_INVALPARAM);
        EXPECT_EQ(StartDigitMonitor(core, n), tapi::LINEERR_INVALPARAM);
        EXPECT_EQ(SendStarTone(core, n), tapi::LINEERR_INVALPARAM);
    }
    calls.Timer4_Timer(9);
    calls.timDropCall_Timer(-3);
    rings.Timer1_Timer(4);
    // The timer handlers were called directly with bad numbers; the empty trace shows that none of
    // them acted on a line.
    EXPECT_EQ(trace.str(), "");
}

TEST_F(CallStatesTest, AFailingHandlerEndsOnlyThatEvent)
{
    core.hooks.StartRecording = [](int, const QString&, const QString&) -> bool {
        throw std::runtime_error("disk full");
    };
    core.setup.txtRings = "9";
    offerAndRing(0, 101, 1);
    clock.advance(4100);
    tel.connected(101); // StartRecording throws inside the handler
    tel.disconnected(101);
    clock.advance(500);
    // The exception stays within the connect event, and as the recording never began there is no
    // reset before the drop.
    EXPECT_TRUE(trace.str().ends_with("connected,monitor,disconnected,drop")) << trace.str();
    EXPECT_EQ(callEvents().last(), "Line0Disconnected");
}

TEST_F(CallStatesTest, TwoLinesKeepTheirCallsApart)
{
    core.setup.txtRings = "2";
    tel.connectAfterAnswerMs = 0;
    tel.offer(0, 101);
    tel.offer(2, 102);
    tel.ring(0, 1);
    tel.ring(2, 1);
    clock.advance(4000);
    tel.ring(2, 2);     // line 2 answered by count
    clock.advance(100); // line 0's ring 2 never comes: picked up on an extension
    EXPECT_EQ(line(0).recordKind, "M");
    EXPECT_EQ(line(2).autoAnswered, 1);
    EXPECT_EQ(callEvents(), (QStringList{"Line0Ring...", "Line2Ring...", "Line0Start Recording"}));
}

} // namespace

TEST(CallStates, TheAnsweredRecordingNeverWaitsOnTheTone)
{
    // The line refuses the tone, reports it in time, never reports it, or reports
    // it after the two seconds were given up.
    struct Case {
        const char* name;
        std::int32_t refusal;
        int reportAfterMs; // -1: never
        // Counted from the sending of the tone; 2000 is the limit after which the recording starts
        // without a report.
        std::int64_t recordAtMs;
    };
    for (const Case& c :
         {Case{"refused", tapi::LINEERR_OPERATIONFAILED, -1, 0}, Case{"reported", 0, 300, 300},
          Case{"never reported", 0, -1, 2000}, Case{"reported late", 0, 2500, 2000}}) {
        TwoOpenLines t;
        t.tel.connectAfterAnswerMs = 0;
        t.tel.generateDoneAfterMs = c.reportAfterMs;
        if (c.refusal != 0)
            t.tel.generateResult[101] = c.refusal;
        t.offerAndRing(0, 101, 3);
        t.clock.advance(0); // connected: the greeting plays before the tone
        t.trace.clear();
        const std::int64_t toneAt = t.clock.nowMs();
        t.core.hooks.SendStarTone(0, 101); // what the end of the greeting does
        std::int64_t recordAt = -1;
        // One ms at a time, looking before each step, so a start at once counts as 0; if none
        // comes, recordAt stays -1 and the comparison fails.
        for (int ms = 0; ms <= 4000 && recordAt < 0; ++ms) {
            if (t.trace.has("record:A"))
                recordAt = t.clock.nowMs() - toneAt;
            else
                t.clock.advance(1);
        }
        // Lets the report at 2500 arrive after the recording began at 2000: it must start no
        // second one, nor even try, which would leave refused:A.
        t.clock.advance(4000);
        EXPECT_EQ(recordAt, c.recordAtMs) << c.name;
        EXPECT_EQ(t.trace.items.count("record:A"), 1) << c.name;
        EXPECT_FALSE(t.trace.has("refused:A")) << c.name;
        EXPECT_EQ(t.callEvents().count("Line0Start Recording"), 1) << c.name;
        EXPECT_TRUE(t.timer3Disabled[0]) << c.name;
    }
}

TEST_F(CallStatesTest, IdleStopsTheGreetingOfTheCallThatEnded)
{
    tel.connectAfterAnswerMs = 100;
    tel.idleAfterDropMs = 0;
    offerAndRing(0, 101, 3);
    clock.advance(100);
    EXPECT_TRUE(trace.has("greeting"));
    tel.disconnected(101);
    EXPECT_FALSE(greetingStopped[0]) << "the drop comes 500 ms later";
    clock.advance(500);
    EXPECT_TRUE(trace.has("idle")) << trace.str();
    EXPECT_TRUE(greetingStopped[0]) << trace.str();
    EXPECT_FALSE(greetingStopped[2]);
}

TEST_F(CallStatesTest, AToneEventDuringALiveRecordingNeitherRestartsNorRenamesIt)
{
    core.setup.txtRings = "5";
    tel.connectAfterAnswerMs = 0;
    offerAndRing(0, 101, 2);
    clock.advance(4100); // picked up on an extension: kind "M"
    ASSERT_TRUE(trace.has("record:M"));
    tel.generateDone(101); // a tone event that is not this recording's
    // The start was tried and turned away because a recording is live; kind and journal stay those
    // of the pickup.
    EXPECT_TRUE(trace.has("refused:A"));
    EXPECT_EQ(line(0).recordKind, "M");
    EXPECT_EQ(callEvents().count("Line0Start Recording"), 1);
}
