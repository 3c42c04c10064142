// The voice-modem lines against emulated modems of two families, through real
// pseudo-terminals and in real time.
#include "telephony/modem/ModemLines.h"
#include "base/QtClock.h"
#include "telephony/modem/ModemProbe.h"
#include "tests/support/EmulatedModem.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <QElapsedTimer>
#include <cmath>
#include <gtest/gtest.h>

using namespace tapi;

namespace {

// One callback from the lines, with its third argument dropped. What device holds depends on msg:
// the call's handle for LINE_CALLSTATE and LINE_CALLINFO, the line's handle for LINE_LINEDEVSTATE.
struct Event {
    std::uint32_t device, msg, p1, p2, p3;
};

// Lines on emulated modems, opened the way the program opens them.
class ModemLinesTest : public ::testing::Test {
protected:
    // Starts one emulator per argument list, probes it and opens a line on it, so modems[i],
    // hLine[i] and line number i belong together. It appends to modems and hLine, so a test that
    // calls it again must clear both first. The ASSERT macros return from the function they stand
    // in, which is why this one is void.
    void start(const std::vector<QStringList>& modemArgs)
    {
        std::vector<ModemInfo> infos;
        for (const QStringList& args : modemArgs) {
            modems.push_back(std::make_unique<EmulatedModem>(PARLOWIN_MODEM_EMU, args));
            ASSERT_TRUE(modems.back()->started());
            infos.push_back(ProbeModem(modems.back()->port()));
            ASSERT_TRUE(infos.back().voice) << infos.back().skipped.toStdString();
        }
        lines = std::make_unique<ModemLines>(clock, infos);
        lines->onStatus = [this](int id, int line, const QString& detail) {
            status << QStringLiteral("%1 %2 %3").arg(id).arg(line).arg(detail);
        };
        std::uint32_t count = 0;
        ASSERT_EQ(lines->lineInitialize(
                      [this](std::uint32_t d, std::uint32_t m, std::uint32_t, std::uint32_t p1,
                             std::uint32_t p2, std::uint32_t p3) {
                          events.push_back({d, m, p1, p2, p3});
                      },
                      "test", app, count),
                  0);
        ASSERT_EQ(count, modemArgs.size());
        // The lines are opened first and waited for in a second loop, so the set-up of one modem
        // can overlap that of the next.
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t h = 0;
            ASSERT_EQ(lines->lineOpen(app, i, h, 0x20000, i, 0x4, LINEMEDIAMODE_AUTOMATEDVOICE), 0);
            // Asks for the ringing reports, which arrive as LINE_LINEDEVSTATE and which the caller
            // identity test counts.
            ASSERT_EQ(lines->lineSetStatusMessages(h, LINEDEVSTATE_RINGING, 0), 0);
            hLine.push_back(h);
        }
        for (std::uint32_t i = 0; i < count; ++i)
            ASSERT_TRUE(SpinUntil([&] { return lines->isReady(int(i)); }, 8000)) << i;
    }

    // The first event of this kind from `from` on; waits up to `ms`.
    const Event* waitEvent(std::uint32_t msg, std::uint32_t p1, int ms, std::size_t from = 0)
    {
        // Points into events, which the callback appends to. Use the result before the next wait,
        // since a new event can move the vector's storage.
        const Event* found = nullptr;
        SpinUntil(
            [&] {
                // Searches the whole range again on each poll, so an event that came before the
                // call is found as well. A p1 of 0 matches whatever the event holds there.
                for (std::size_t i = from; i < events.size(); ++i)
                    if (events[i].msg == msg && (p1 == 0 || events[i].p1 == p1)) {
                        found = &events[i];
                        return true;
                    }
                return false;
            },
            ms);
        return found;
    }

    // Handle of the first call offered since events was last cleared, or 0 when none comes in
    // time. For a second call in the same test it would give the first one again; those tests use
    // waitEvent with a mark instead.
    std::uint32_t offeredCall(int ms = 5000)
    {
        const Event* e = waitEvent(LINE_CALLSTATE, LINECALLSTATE_OFFERING, ms);
        return e ? e->device : 0;
    }

    // Rings the modem, answers and returns the call's handle once the call is connected. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value. Both
    // waits search from the first event, so it suits only the first call after a start.
    std::uint32_t answerCall(EmulatedModem& modem)
    {
        modem.order("ring 10 1000");
        const std::uint32_t call = offeredCall();
        EXPECT_NE(call, 0u);
        EXPECT_EQ(lines->lineAnswer(call), 0);
        EXPECT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_CONNECTED, 5000), nullptr);
        return call;
    }

    // Members are destroyed in reverse order: the lines go before the emulated modems and the
    // clock they were built with.
    QtClock clock;
    std::vector<std::unique_ptr<EmulatedModem>> modems;
    std::unique_ptr<ModemLines> lines;
    std::vector<Event> events;
    QStringList status;
    std::uint32_t app = 0;
    std::vector<std::uint32_t> hLine;
};

// The two families differ in their best audio format, 16-bit linear for usr and unsigned 8-bit
// linear for conexant, so a test run on both covers both sample widths.
const QStringList kUsr = {"--family", "usr"};
const QStringList kConexant = {"--family", "conexant"};

} // namespace

// Calls ProbeModem directly and never start, so no lines hold the ports while they are probed.
TEST_F(ModemLinesTest, ProbeTellsIdentityFormatsAndFeatures)
{
    EmulatedModem usr(PARLOWIN_MODEM_EMU, kUsr);
    // With this option the modem refuses the optional features: the probe must still accept it as
    // a voice modem and only clear callerId and silence.
    EmulatedModem cx(PARLOWIN_MODEM_EMU, QStringList(kConexant) << "--error-optional");
    ASSERT_TRUE(usr.started() && cx.started());
    const ModemInfo a = ProbeModem(usr.port());
    ASSERT_TRUE(a.voice) << a.skipped.toStdString();
    EXPECT_EQ(a.identity, "U.S. Robotics 56K Voice USB");
    EXPECT_EQ(a.formats.size(), 6u);
    // RankOffers puts the preferred format first, so front() is the one that matters here.
    EXPECT_EQ(RankOffers(a.formats).front().coding, VoiceCoding::Linear16);
    EXPECT_TRUE(a.callerId);
    EXPECT_TRUE(a.silence);
    const ModemInfo b = ProbeModem(cx.port());
    ASSERT_TRUE(b.voice) << b.skipped.toStdString();
    EXPECT_EQ(RankOffers(b.formats).front().coding, VoiceCoding::Linear8Unsigned);
    EXPECT_FALSE(b.callerId);
    EXPECT_FALSE(b.silence);
    EXPECT_TRUE(DescribeModem(b).contains("caller identity: no"));

    // A device that exists but is no terminal must be told apart from a path that does not exist,
    // which the next probe tries.
    const ModemInfo null = ProbeModem("/dev/null");
    EXPECT_FALSE(null.voice);
    EXPECT_EQ(null.openError.kind, PortOpenError::Kind::NotATerminal);
    const ModemInfo missing = ProbeModem(usr.port() + "-gone");
    EXPECT_EQ(missing.openError.kind, PortOpenError::Kind::NotFound);
}

TEST_F(ModemLinesTest, RingsAndCallerIdentityInEveryForm)
{
    // One row per modem: the order that makes it ring, and the identity expected from it. A number
    // without a name sets the address flag alone, and "P" must come out as blocked, with number
    // and name empty.
    const struct {
        QStringList args;
        QByteArray ring;
        const char* number;
        const char* name;
        std::uint32_t flags;
    } table[] = {
        {kUsr, "ring 3 400 5551234 JOHN DOE", "5551234", "JOHN DOE",
         LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME},
        {kConexant, "ring 3 400 5559876", "5559876", "", LINECALLPARTYID_ADDRESS},
        {QStringList(kUsr) << "--unformatted-cid", "ring 3 400 8005551212 ACME", "8005551212",
         "ACME", LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME},
        {QStringList(kConexant) << "--unformatted-cid", "ring 3 400 P", "", "",
         LINECALLPARTYID_BLOCKED},
    };
    std::vector<QStringList> args;
    for (const auto& row : table)
        args.push_back(row.args);
    // The four modems ring at the same time, which also shows that rings and identities are not
    // mixed up between lines.
    start(args);
    for (std::size_t i = 0; i < std::size(table); ++i)
        modems[i]->order(table[i].ring);
    // Every line: offered, three rings counted 1..3, identity after the first.
    ASSERT_TRUE(SpinUntil(
        [&] {
            int rings = 0;
            // A comparison adds 0 or 1, so this counts the ring reports of the whole table: 3
            // rings on 4 modems make 12.
            for (const Event& e : events)
                rings += e.msg == LINE_LINEDEVSTATE;
            return rings == 3 * int(std::size(table));
        },
        8000));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        std::uint32_t call = 0;
        std::vector<std::uint32_t> counts;
        bool infoAfterFirstRing = false;
        // Replays the events in the order they came, as the order is part of what is tested.
        for (const Event& e : events) {
            if (e.msg == LINE_CALLSTATE && e.p1 == LINECALLSTATE_OFFERING && e.p2 == 0 &&
                call == 0) {
                // The offering event names the call and not its line, so the line is looked up
                // through the call's information. The first call found on line i is kept.
                LineCallInfo info;
                if (lines->lineGetCallInfo(e.device, info) == 0 && info.hLine == hLine[i])
                    call = e.device;
            }
            if (e.msg == LINE_LINEDEVSTATE && e.device == hLine[i])
                counts.push_back(e.p3);
            // Holds only if the call was already offered and a ring of this line already counted
            // when the identity came.
            if (e.msg == LINE_CALLINFO && e.device == call && !counts.empty())
                infoAfterFirstRing = true;
        }
        EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 2, 3})) << i;
        ASSERT_NE(call, 0u) << i;
        EXPECT_TRUE(infoAfterFirstRing) << i;
        LineCallInfo info;
        ASSERT_EQ(lines->lineGetCallInfo(call, info), 0);
        EXPECT_EQ(info.callerId, QString::fromLatin1(table[i].number)) << i;
        EXPECT_EQ(info.callerIdName, QString::fromLatin1(table[i].name)) << i;
        EXPECT_EQ(info.callerIdFlags, table[i].flags) << i;
    }
    // Unanswered ringing ends as a call nobody took.
    EXPECT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, 4000), nullptr);
}

// A whole answered call on each family: greeting and tone out, recording and keys in, hang-up by
// the far end, then a look at what the modem heard and at the next call.
TEST_F(ModemLinesTest, AnsweredCallGreetsTonesRecordsAndEndsWhenTheFarEndGoes)
{
    for (const QStringList& family : {kUsr, kConexant}) {
        SCOPED_TRACE(family.join(' ').toStdString());
        // Clears what the previous family left. Old events would satisfy waitEvent, which searches
        // from the first one by default, and start would append behind the old modem, leaving
        // modems[0] the wrong one.
        events.clear();
        modems.clear();
        lines.reset();
        hLine.clear();
        start({family});
        EmulatedModem& modem = *modems[0];
        const std::uint32_t call = answerCall(modem);
        ASSERT_EQ(lines->lineMonitorDigits(call, LINEDIGITMODE_DTMF), 0);

        // Record 1 s while a greeting of 0.5 s at 1 kHz plays, then the "*" tone.
        std::int32_t id = -1;
        // The one id opens both the recording and the playback device below.
        ASSERT_EQ(lines->lineGetID(0, call, LINECALLSELECT_CALL, "wave/in", id), 0);
        // Filled headers in the order they come back. They are pointers to headers[], so buffers
        // and headers must live until waveInClose.
        std::vector<WaveHeader*> captured;
        std::uint32_t in = 0, out = 0;
        bool greetingDone = false;
        ASSERT_EQ(lines->waveInOpen(in, id, WaveFormat{},
                                    [&](std::uint32_t, std::uint32_t msg, WaveHeader* h) {
                                        if (msg == wave::WIM_DATA)
                                            captured.push_back(h);
                                    }),
                  0);
        // Three buffers of 16000 bytes. With 8000 samples of two bytes a second, each holds 1 s.
        std::vector<char> buffers[3];
        WaveHeader headers[3];
        for (int i = 0; i < 3; ++i) {
            buffers[i].resize(16000);
            headers[i].data = buffers[i].data();
            headers[i].bufferLength = 16000;
            ASSERT_EQ(lines->waveInPrepareHeader(in, &headers[i]), 0);
            ASSERT_EQ(lines->waveInAddBuffer(in, &headers[i]), 0);
        }
        ASSERT_EQ(lines->waveInStart(in), 0);
        // 4000 samples at 8000 a second are 0.5 s, and 8000 bytes as g.bufferLength says. At 1 kHz
        // a period is 8 samples.
        std::vector<std::int16_t> greeting(4000);
        for (std::size_t i = 0; i < greeting.size(); ++i)
            greeting[i] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * 1000 * i / 8000.0));
        WaveHeader g;
        g.data = reinterpret_cast<char*>(greeting.data());
        g.bufferLength = 8000;
        ASSERT_EQ(lines->waveOutOpen(out, id, WaveFormat{},
                                     [&](std::uint32_t, std::uint32_t msg, WaveHeader*) {
                                         greetingDone |= msg == wave::WOM_DONE;
                                     }),
                  0);
        ASSERT_EQ(lines->waveOutPrepareHeader(out, &g), 0);
        ASSERT_EQ(lines->waveOutWrite(out, &g), 0);
        // The tone is asked for only after the greeting has played out, so the two follow each
        // other in what the modem hears.
        ASSERT_TRUE(SpinUntil([&] { return greetingDone; }, 4000));
        // Taken before the tone is asked for, so that only a LINE_GENERATE event of this tone can
        // end the wait.
        const std::size_t before = events.size();
        ASSERT_EQ(lines->lineGenerateDigits(call, LINEDIGITMODE_DTMF, "*", 200), 0);
        ASSERT_NE(waitEvent(LINE_GENERATE, LINEGENERATETERM_DONE, 4000, before), nullptr);

        // The caller presses keys, then hangs up.
        modem.order("keys 12#");
        // Two full buffers are 2 s of sound. Greeting and tone take about 0.7 s of that, so the
        // caller's own sound is in the recording before the hang-up.
        ASSERT_TRUE(SpinUntil([&] { return captured.size() >= 2; }, 6000));
        modem.order("hangup busy");
        ASSERT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, 4000), nullptr);
        QString digits;
        // Collects the keys of the whole call. The "*" this side sent must not be among them, or
        // the line would be taking its own tone for a key of the caller.
        for (const Event& e : events)
            if (e.msg == LINE_MONITORDIGITS)
                digits += QChar(e.p1);
        EXPECT_EQ(digits, "12#");

        // The recording: silence while the line played, then the caller's sound.
        ASSERT_EQ(lines->waveInReset(in), 0);
        SpinUntil([&] { return captured.size() >= 3; }, 1000);
        // The reset hands back the buffer still being filled, so its length is taken from
        // bytesRecorded, in bytes, and halved to get samples.
        std::vector<std::int16_t> recorded;
        for (WaveHeader* h : captured) {
            const auto* s = reinterpret_cast<const std::int16_t*>(h->data);
            recorded.insert(recorded.end(), s, s + h->bytesRecorded / 2);
        }
        // The last 0.5 s of the recording, well after the line stopped playing. The two buffers
        // waited for above provide the 4000 samples this needs.
        std::vector<std::int16_t> tail(recorded.end() - 4000, recorded.end());
        EXPECT_GT(ToneShare(tail, 300), 0.3) << "the caller's 300 Hz did not arrive";

        ASSERT_EQ(lines->lineDrop(call), 0);
        ASSERT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_IDLE, 1000), nullptr);
        ASSERT_GE(modem.waitForLog("on-hook", 5000), 0);
        // Both devices are closed before the loop body ends, because their callbacks hold
        // references to captured and greetingDone, and the recorder uses the headers declared
        // here.
        ASSERT_EQ(lines->waveInClose(in), 0);
        ASSERT_EQ(lines->waveOutClose(out), 0);
        ASSERT_EQ(lines->lineDeallocateCall(call), 0);
        // The log line is awaited before the file is read.
        ASSERT_GE(modem.waitForLog("heard", 3000), 0);
        const std::vector<std::int16_t> heard = ReadTestWaveSamples(modem.heardFile());
        // 4000 samples of greeting and 1600 of tone make 5600, so 5000 allows for some loss and
        // still keeps the ranges below inside the vector.
        ASSERT_GE(heard.size(), 5000u);
        // Leaves out 400 samples, 50 ms, at either end of the greeting, so a small shift or a soft
        // start does not spoil the measurement.
        const std::vector<std::int16_t> first(heard.begin() + 400, heard.begin() + 3600);
        EXPECT_GT(ToneShare(first, 1000), 0.4) << "the greeting did not reach the line";
        const std::vector<std::int16_t> last(heard.end() - 1600, heard.end());
        // The "*" key is the pair 941 Hz and 1209 Hz. Neither holds the whole sound, so their
        // shares are added.
        EXPECT_GT(ToneShare(last, 941) + ToneShare(last, 1209), 0.6) << "no * tone";

        // The line takes the next call.
        const std::size_t mark = events.size();
        // The first call's offering is still in events; the search from mark leaves it out.
        modem.order("ring 1 1000");
        EXPECT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_OFFERING, 5000, mark), nullptr);
    }
}

// A refused number gives a negative result and must leave no trace at the modem; an accepted one
// gives a positive result and is dialled unchanged.
TEST_F(ModemLinesTest, DialStringsAreCheckedBeforeAnythingIsSent)
{
    start({kUsr});
    EmulatedModem& modem = *modems[0];
    std::uint32_t call = 0;
    // A carriage return, line feed or semicolon could end the dial command and let the rest, such
    // as ATZ, run as a command of its own. An empty number and one with a space are refused too.
    for (const char* bad : {"555\rATZ", "555;H0", "5551234\r", "", "555 1234", "5\nAT"})
        EXPECT_LT(lines->lineMakeCall(hLine[0], call, QString::fromLatin1(bad), 1), 0) << bad;
    // The condition is never true, so this just runs the lines for 300 ms. Without it, a dial
    // command still on its way would not be in the log yet and the check would pass for nothing.
    SpinUntil([] { return false; }, 300);
    for (const QString& l : modem.log())
        EXPECT_FALSE(l.startsWith("< ATD")) << l.toStdString();
    // The comma, a pause in dial strings, is allowed and has to reach the modem with the digits.
    EXPECT_GT(lines->lineMakeCall(hLine[0], call, "9,5551234", 1), 0);
    EXPECT_GE(modem.waitForLog("dialled 9,5551234", 3000), 0);
    ASSERT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_CONNECTED, 5000), nullptr);
    ASSERT_EQ(lines->lineDrop(call), 0);
    ASSERT_GE(modem.waitForLog("on-hook", 5000), 0);
    // A busy far end.
    ASSERT_EQ(lines->lineDeallocateCall(call), 0);
    // After a hang-up the modem is set up again, and the next call has to wait until the line is
    // ready.
    ASSERT_TRUE(SpinUntil([&] { return lines->isReady(0); }, 5000));
    modem.order("dial busy");
    // Waits until the modem has taken the order, or the dial command could get there before it.
    ASSERT_GE(modem.waitForLog("next dial busy", 2000), 0);
    const std::size_t mark = events.size();
    EXPECT_GT(lines->lineMakeCall(hLine[0], call, "5550000", 1), 0);
    EXPECT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_BUSY, 5000, mark), nullptr);
}

TEST_F(ModemLinesTest, UnpluggedMidCallEndsTheCallReportsOnceAndComesBack)
{
    start({kUsr, kConexant});
    EmulatedModem& modem = *modems[0];
    const std::uint32_t call = answerCall(modem);
    // The modem is receiving by now, so the plug is pulled while audio flows and not during
    // set-up.
    ASSERT_GE(modem.waitForLog("receive", 4000), 0);
    modem.order("unplug");
    const Event* gone = waitEvent(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, 4000);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->device, call);
    // The call has ended by itself, but its handle still has to be dropped and deallocated as
    // after an ordinary hang-up.
    ASSERT_EQ(lines->lineDrop(call), 0);
    ASSERT_EQ(lines->lineDeallocateCall(call), 0);
    SpinUntil([] { return false; }, 4000); // a failed reopen or two
    // Still one report after 4 s: the loss is told once and not again at each failed attempt to
    // reopen the port.
    ASSERT_EQ(status.size(), 1) << status.join("\n").toStdString();
    EXPECT_TRUE(status[0].startsWith("1500 0 ")) << status[0].toStdString();
    // The other line never noticed.
    EXPECT_TRUE(lines->isReady(1));
    modem.order("replug");
    ASSERT_TRUE(SpinUntil([&] { return lines->isReady(0); }, 8000));
    ASSERT_TRUE(SpinUntil([&] { return status.size() == 2; }, 2000));
    EXPECT_TRUE(status[1].startsWith("1501 0 ")) << status[1].toStdString();
    const std::size_t mark = events.size();
    modem.order("ring 1 1000");
    EXPECT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_OFFERING, 5000, mark), nullptr);
}

// Here the port stays but the bytes stop, so only the gap in the stream can tell that the call is
// lost. The wait allows 3 s beyond kStreamGapMs.
TEST_F(ModemLinesTest, AStalledStreamEndsTheCall)
{
    start({kConexant});
    EmulatedModem& modem = *modems[0];
    const std::uint32_t call = answerCall(modem);
    ASSERT_GE(modem.waitForLog("receive", 4000), 0);
    modem.order("stall");
    const Event* gone =
        waitEvent(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, ModemLines::kStreamGapMs + 3000);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->device, call);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status[0].contains("stopped sending")) << status[0].toStdString();
}

TEST_F(ModemLinesTest, OptionalFeaturesRefusedAndNoiseOnThePort)
{
    start({QStringList(kUsr) << "--error-optional"
                             << "--garbage"});
    EmulatedModem& modem = *modems[0];
    modem.order("garbage");
    const std::uint32_t call = answerCall(modem);
    ASSERT_GE(modem.waitForLog("receive", 4000), 0);
    modem.order("hangup loop");
    ASSERT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, 4000), nullptr);
    ASSERT_EQ(lines->lineDrop(call), 0);
    ASSERT_GE(modem.waitForLog("on-hook", 5000), 0);
    ASSERT_EQ(lines->lineDeallocateCall(call), 0);
    // Lets the set-up after the hang-up finish, so the counts below cover two set-ups; the last
    // line of the test checks that the line did become ready.
    SpinUntil([&] { return lines->isReady(0); }, 5000);
    // Each refused feature is reported once, though set-up ran again after the
    // hang-up; the noise never cost the line.
    EXPECT_EQ(status.filter("1502 0 caller identity").size(), 1) << status.join("\n").toStdString();
    EXPECT_EQ(status.filter("1502 0 silence detection").size(), 1)
        << status.join("\n").toStdString();
    EXPECT_TRUE(status.filter("1500").isEmpty()) << status.join("\n").toStdString();
    EXPECT_TRUE(lines->isReady(0));
}

// Bounds the end of the call from both sides: not before a false report could be told from a real
// one, and not much later than that.
TEST_F(ModemLinesTest, DialToneReportsOfTheModemItselfEndNoCallButARealDialToneDoes)
{
    // The usr family reports a dial tone as it goes off hook and while it plays;
    // a modem of the other family is believed at the first report.
    const struct {
        // For the usr modem the earliest time is kDialToneAgainMinMs, since a first report alone
        // must not end the call. The other family has no lower bound but must end it within 2 s.
        QStringList args;
        int earliestMs, latestMs;
    } table[] = {
        {QStringList(kUsr) << "--false-dialtone", ModemLines::kDialToneAgainMinMs, 6000},
        {kConexant, 0, 2000},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        events.clear();
        modems.clear();
        lines.reset();
        hLine.clear();
        start({row.args});
        EmulatedModem& modem = *modems[0];
        const std::uint32_t call = answerCall(modem);
        const std::size_t mark = events.size();
        // Counted from before the tone: the modem may be back to receiving
        // before the tone's end reaches this thread.
        const int before = int(modem.log().size());
        // Sending a tone makes the modem transmit and then receive again, which is when the usr
        // modem gives its false reports.
        ASSERT_EQ(lines->lineGenerateDigits(call, LINEDIGITMODE_DTMF, "*", 200), 0);
        ASSERT_NE(waitEvent(LINE_GENERATE, LINEGENERATETERM_DONE, 4000, mark), nullptr);
        // Searching for "receive" only from the "transmit" entry on skips the receiving that went
        // on before the tone.
        const int transmitting = modem.waitForLog("transmit", 4000, before);
        ASSERT_GE(transmitting, 0);
        ASSERT_GE(modem.waitForLog("receive", 4000, transmitting), 0);
        // Gives a wrongly believed report 1.5 s to take effect; the next check then finds no end
        // of the call among the events.
        SpinUntil([] { return false; }, 1500);
        EXPECT_EQ(waitEvent(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, 0), nullptr);

        // Started before the order is given, so the measured time is never shorter than the line's
        // real reaction. The wait of 8 s is longer than either latest time, so a late end shows up
        // with its figure.
        QElapsedTimer waited;
        waited.start();
        modem.order("hangup dialtone");
        ASSERT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, 8000), nullptr);
        EXPECT_GE(waited.elapsed(), row.earliestMs);
        EXPECT_LE(waited.elapsed(), row.latestMs);
        ASSERT_EQ(lines->lineDrop(call), 0);
        ASSERT_GE(modem.waitForLog("on-hook", 5000), 0);
    }
}

TEST_F(ModemLinesTest, ALongSilenceEndsAMessageButNotAConversation)
{
    // A message (the machine greeted the caller, here with the tone) ends when the
    // far end goes quiet, even on a modem that refuses silence detection. A
    // conversation (nothing went into the line: picked up on an extension) goes
    // on through the quiet and the modem's own silence report, as for a caller
    // on hold, until the far end hangs up.
    struct Case {
        // greeted decides what the call counts as: sound sent into the line makes it a message,
        // none makes it a conversation.
        const char* name;
        QStringList modemArgs;
        bool greeted;
    };
    // The pairing is deliberate: the message must end without any silence report from the modem,
    // and the conversation must go on although this modem can give one.
    const Case cases[] = {
        {"message, no silence detection", QStringList(kUsr) << "--error-optional", true},
        {"conversation, silence reported", kUsr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        modems.clear();
        lines.reset();
        hLine.clear();
        start({c.modemArgs});
        EmulatedModem& modem = *modems[0];
        const std::uint32_t call = answerCall(modem);
        ASSERT_GE(modem.waitForLog("receive", 4000), 0);
        // The tone stands in for a greeting, since anything sent into the line makes the call a
        // message.
        if (c.greeted) {
            const std::size_t before = events.size();
            ASSERT_EQ(lines->lineGenerateDigits(call, LINEDIGITMODE_DTMF, "*", 200), 0);
            ASSERT_NE(waitEvent(LINE_GENERATE, LINEGENERATETERM_DONE, 4000, before), nullptr);
        }
        // The caller's sound keeps the call up.
        SpinUntil([] { return false; }, 1000);
        EXPECT_EQ(waitEvent(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, 0), nullptr);
        QElapsedTimer waited;
        waited.start();
        modem.order("hangup silence");
        if (c.greeted) {
            const Event* gone = waitEvent(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED,
                                          ModemLines::kSilenceEndsCallMs + 3000);
            ASSERT_NE(gone, nullptr);
            EXPECT_EQ(gone->device, call);
            // The lower bound, with 500 ms of slack, shows that the call ended through the silence
            // limit and not for some earlier reason.
            EXPECT_GE(waited.elapsed(), ModemLines::kSilenceEndsCallMs - 500);
        } else {
            // Here the absence of the event is the result, so the wait runs its full length, 2 s
            // past the limit that ends a message.
            EXPECT_EQ(waitEvent(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED,
                                ModemLines::kSilenceEndsCallMs + 2000),
                      nullptr);
            // A real hang-up must still end the conversation, which also shows that the line had
            // not simply stopped listening.
            modem.order("hangup loop");
            ASSERT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED, 4000), nullptr);
        }
        ASSERT_EQ(lines->lineDrop(call), 0);
        ASSERT_GE(modem.waitForLog("on-hook", 5000), 0);
    }
}

// Follows the steps of a hang-up the modem ignores: two commands time out, DTR is lowered to force
// the line down, and the modem is then set up anew.
TEST_F(ModemLinesTest, AModemThatAnswersNoHangUpIsHungUpByDtrAndTakesTheNextCall)
{
    start({QStringList(kUsr) << "--stuck-off-hook"});
    EmulatedModem& modem = *modems[0];
    const std::uint32_t call = answerCall(modem);
    ASSERT_GE(modem.waitForLog("receive", 4000), 0);
    // Log length before the drop, so the searches below cannot match entries from set-up or from
    // the call.
    const int mark = int(modem.log().size());
    ASSERT_EQ(lines->lineDrop(call), 0);
    // The line selection, then the plain hang-up, each left unanswered.
    const int dropped = modem.waitForLog("dtr dropped", 2 * ModemLines::kCommandMs + 3000, mark);
    ASSERT_GE(dropped, 0);
    // Only the entries between the drop and the lowering of DTR, so exactly two ignored commands
    // must lie there. indexOf compares whole entries, so "< ATH" must have been sent just so.
    const QStringList log = modem.log().mid(mark, dropped - mark);
    EXPECT_EQ(log.filter("stuck").size(), 2) << log.join("\n").toStdString();
    EXPECT_GE(log.indexOf("< ATH"), 0) << log.join("\n").toStdString();
    EXPECT_GE(modem.waitForLog("on-hook", 100, mark), 0);
    // DTR must come up again after kDtrLowMs; the search starts at the entry where it dropped.
    ASSERT_GE(modem.waitForLog("dtr raised", ModemLines::kDtrLowMs + 1000, dropped), 0);
    ASSERT_EQ(lines->lineDeallocateCall(call), 0);
    // Set up again from the start: it left voice mode with the line.
    ASSERT_TRUE(SpinUntil([&] { return lines->isReady(0); }, ModemLines::kDtrSettleMs + 4000));
    // Searched from the DTR drop on, because the first set-up logged the same command.
    EXPECT_GE(modem.waitForLog("< AT+FCLASS=8", 100, dropped), 0);
    // Report 1500 tells of a lost line; a forced hang-up must not count as one.
    EXPECT_TRUE(status.filter("1500").isEmpty()) << status.join("\n").toStdString();
    const std::size_t next = events.size();
    modem.order("ring 1 1000");
    EXPECT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_OFFERING, 5000, next), nullptr);
}

// The same fallback reached from the other side: here the modem ignores the request to stop
// receiving, so hanging up by command is never reached.
TEST_F(ModemLinesTest, AModemThatNeverStopsReceivingEndsTheCallAndIsHungUpByDtr)
{
    start({QStringList(kConexant) << "--stuck-receive"});
    EmulatedModem& modem = *modems[0];
    const std::uint32_t call = answerCall(modem);
    ASSERT_GE(modem.waitForLog("receive", 4000), 0);
    const int mark = int(modem.log().size());
    ASSERT_EQ(lines->lineDrop(call), 0);
    // The stop, then the stop after a doubled DLE, each left unanswered.
    const int dropped = modem.waitForLog("dtr dropped", 2 * ModemLines::kCommandMs + 3000, mark);
    ASSERT_GE(dropped, 0);
    // Exactly two ignored attempts before DTR is lowered: the line neither gives up after one nor
    // keeps trying.
    EXPECT_EQ(modem.log().mid(mark, dropped - mark).filter("stuck").size(), 2);
    EXPECT_GE(modem.waitForLog("on-hook", 100, mark), 0);
    ASSERT_EQ(lines->lineDeallocateCall(call), 0);
    ASSERT_TRUE(SpinUntil([&] { return lines->isReady(0); }, ModemLines::kDtrSettleMs + 5000));
    EXPECT_TRUE(status.filter("1500").isEmpty()) << status.join("\n").toStdString();
    // Leaves out the first call's offering, so the last check needs a new call on the recovered
    // line.
    const std::size_t next = events.size();
    modem.order("ring 1 1000");
    EXPECT_NE(waitEvent(LINE_CALLSTATE, LINECALLSTATE_OFFERING, 5000, next), nullptr);
}
