/*
 * Checks the text format for scripted phone calls and the code that plays it on simulated lines.
 * ParseScenario turns text into devices, failures and timed events, or gives a line number and a
 * message; LoadScenario does this for a file. The runner tests build SimLines from the parsed
 * devices, move the scenario into a ScenarioRunner, start it and advance a fake clock, so timing
 * is exact to the millisecond. The factory test covers the level above, where a scenario path
 * decides what the backend holds.
 */
#include "base/Core.h"
#include "telephony/TelephonyFactory.h"
#include "telephony/sim/Scenario.h"
#include "telephony/sim/ScenarioRunner.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/SimHarness.h"
#include "tests/support/TestWave.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Flattens an event to one string, so a table row can check time, line index and fields at once.
// Audio shows no path or length; the test with real files checks those.
QString Describe(const ScenarioEvent& e)
{
    using K = ScenarioEvent::Kind;
    const QString head = QStringLiteral("%1 %2 ").arg(e.atMs).arg(e.line);
    switch (e.kind) {
    case K::Ring:
        return head + QStringLiteral("ring %1/%2").arg(e.count).arg(e.intervalMs);
    case K::CallerId:
        // Flags are optional and printed only when given, so flags left out differ from flags=0.
        return head + QStringLiteral("callerid [%1] [%2]%3")
                          .arg(e.number, e.name,
                               e.flags ? QStringLiteral(" flags %1").arg(*e.flags) : QString());
    case K::Pickup:
        return head + "pickup";
    case K::Audio:
        return head + "audio";
    case K::Keys:
        return head + QStringLiteral("keys %1/%2").arg(e.digits).arg(e.gapMs);
    case K::Hangup:
        return head + "hangup";
    case K::Answer:
        return head + QStringLiteral("answer %1").arg(e.afterMs);
    case K::Busy:
        return head + QStringLiteral("busy %1").arg(e.afterMs);
    case K::NoAnswer:
        return head + QStringLiteral("noanswer %1").arg(e.afterMs);
    case K::Quit:
        return QStringLiteral("%1 quit").arg(e.atMs);
    case K::Dial:
        return head + QStringLiteral("dial [%1]").arg(e.number);
    case K::Drop:
        return head + "drop";
    }
    // A kind without a case gives an empty string, which equals no expected text in the table, so
    // its row fails.
    return {};
}

} // namespace

TEST(SimScenario, ParsesEachEventForm)
{
    // The rows also fix defaults and quoting: keys without gap= get 250, busy without after= gets
    // 1000, noanswer gets 0, and *0ad comes out as *0AD. Quotes keep spaces and # in a value, and
    // a # directly after other characters, as in digits=12#, starts no comment.
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"0 0 ring count=7 interval=4000", "0 0 ring 7/4000"},
        {"  1500\t1  ring interval=3000 count=2  ", "1500 1 ring 2/3000"},
        {"10 0 callerid number=5551234", "10 0 callerid [5551234] []"},
        {"10 0 callerid number=\"555 1234\" name=\"Ann Smith\"",
         "10 0 callerid [555 1234] [Ann Smith]"},
        {"10 0 callerid number=\"\" flags=1", "10 0 callerid [] [] flags 1"},
        {"10 0 callerid number=1 name=\"a # b\" # a comment", "10 0 callerid [1] [a # b]"},
        {"9000 0 pickup", "9000 0 pickup"},
        {"20 0 keys digits=12#", "20 0 keys 12#/250"},
        {"20 0 keys digits=*0ad gap=100", "20 0 keys *0AD/100"},
        {"30 0 hangup # far end", "30 0 hangup"},
        {"0 0 answer after=2000", "0 0 answer 2000"},
        {"0 0 busy", "0 0 busy 1000"},
        {"0 0 busy after=10", "0 0 busy 10"},
        {"0 0 noanswer", "0 0 noanswer 0"},
        {"0 0 noanswer after=45000", "0 0 noanswer 45000"},
        {"60000 quit", "60000 quit"},
        {"1000 1 dial number=5550123", "1000 1 dial [5550123]"},
        {"1000 0 dial number=\" 555 0123 \"", "1000 0 dial [ 555 0123 ]"},
        {"5000 0 drop", "5000 0 drop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Scenario s;
        ScenarioError error;
        ASSERT_TRUE(ParseScenario(QStringLiteral("device 0 name=L modes=8\ndevice 1 name=M "
                                                 "modes=8\n") +
                                      c.line,
                                  ".", s, error))
            << error.message.toStdString();
        ASSERT_EQ(s.events.size(), 1u);
        EXPECT_EQ(Describe(s.events[0]), c.expected);
        EXPECT_EQ(s.events[0].lineNumber, 3);
    }
}

TEST(SimScenario, DevicesFailuresCommentsAndBlankLines)
{
    Scenario s;
    ScenarioError error;
    // Device 2 is declared before device 1, which shows that the result is ordered by index and
    // not by position.
    ASSERT_TRUE(ParseScenario("# devices of the test bench\n"
                              "\n"
                              "device 0 name=\"Voice modem\" modes=12\n"
                              "device 2 name=\"\" modes=8   # no usable capabilities\n"
                              "device 1 name=\"Data only\" modes=16 version=65540\n"
                              "fail op=lineOpen result=-5 device=1 times=2\n"
                              "fail op=waveInOpen result=-2147483647\n",
                              ".", s, error))
        << error.message.toStdString();
    ASSERT_EQ(s.devices.size(), 3u);
    EXPECT_EQ(s.devices[0].name, "Voice modem");
    EXPECT_EQ(s.devices[0].mediaModes, 12u);
    EXPECT_EQ(s.devices[1].name, "Data only");
    EXPECT_EQ(s.devices[1].apiVersion, 65540u);
    EXPECT_EQ(s.devices[2].name, "");
    ASSERT_EQ(s.failures.size(), 2u);
    EXPECT_EQ(s.failures[0].operation, "lineOpen");
    EXPECT_EQ(s.failures[0].result, -5);
    EXPECT_EQ(s.failures[0].device, 1);
    EXPECT_EQ(s.failures[0].times, 2);
    EXPECT_EQ(s.failures[1].device, -1);

    // The same Scenario is filled again. It held three devices, so a size of 1 shows that old
    // content is replaced, not added to.
    ASSERT_TRUE(ParseScenario("", ".", s, error));
    EXPECT_EQ(s.devices.size(), 1u) << "default devices";
    ASSERT_TRUE(ParseScenario("device none\n", ".", s, error));
    EXPECT_TRUE(s.devices.empty());
    // A device's position in the list is its index, so declaring index 3 alone makes four entries,
    // with the lower ones filled in.
    ASSERT_TRUE(ParseScenario("device 3 name=Far modes=8\n", ".", s, error));
    ASSERT_EQ(s.devices.size(), 4u);
    EXPECT_TRUE(s.devices[1].name.isEmpty()) << "a gap is a device without a name";
}

TEST(SimScenario, ErrorsNameTheirLine)
{
    const struct {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"0 0 ring count=2 interval=10\n0 0 ringg count=1", 2, "unknown event \"ringg\""},
        {"hello", 1, "unknown event \"hello\""},
        {"\n\n0 0 ring count=x interval=10", 3, "bad value for count: \"x\""},
        {"0 0 ring count=0 interval=10", 1, "bad value for count"},
        {"0 0 ring count=2", 1, "missing field interval="},
        {"0 0 ring count=2 interval=10 speed=3", 1, "unknown field \"speed\" for ring"},
        {"0 0 ring count=2 count=3 interval=10", 1, "field count is given twice"},
        {"0 0 callerid number=\"555", 1, "a double quote is not closed"},
        {"-5 0 hangup", 1, "unknown event \"-5\""},
        {"5x 0 hangup", 1, "bad value for at_ms"},
        {"5 9 hangup", 1, "bad value for line"},
        {"5 1 hangup", 1, "line 1 has no device"},
        {"5 0", 1, "an event must follow the line index"},
        {"5", 1, "a line index or quit must follow the time"},
        {"5 quit now", 1, "unexpected \"now\" after quit"},
        {"5 0 keys digits=12E", 1, "bad value for digits: \"12E\""},
        {"5 0 answer", 1, "missing field after="},
        {"5 0 noanswer after=0", 1, "bad value for after"},
        {"5 0 dial", 1, "missing field number="},
        {"5 0 drop now=1", 1, "unknown field \"now\" for drop"},
        {"5 0 audio file=nothing-here.wav", 1, "cannot read audio file"},
        {"device 0 name=A", 1, "missing field modes="},
        {"device 0 name=A modes=8\ndevice 0 name=B modes=8", 2, "device 0 is declared twice"},
        {"device 0 name=A modes=-8", 1, "bad value for modes"},
        {"device 8 name=A modes=8", 1, "bad value for device index"},
        {"device none\ndevice 0 name=A modes=8", 1, "device none together with declared devices"},
        {"fail op=lineOpen result=5", 1, "bad value for result"},
        {"fail op=lineDial result=-5", 1, "unknown operation \"lineDial\""},
        {"name=x", 1, "a line cannot start with a named field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Scenario s;
        ScenarioError error;
        EXPECT_FALSE(ParseScenario(c.text, ".", s, error));
        EXPECT_EQ(error.lineNumber, c.line);
        EXPECT_TRUE(error.message.contains(c.message)) << error.message.toStdString();
    }
}

TEST(SimScenario, FilesAndAudioPathsRelativeToTheScenario)
{
    QTemporaryDir dir;
    // The wave file lies in a sibling folder, so it is found only if ../ is resolved from the
    // scenario's folder and not from the working directory.
    WriteTestWave(dir.filePath("voices/caller.wav"), 8000, 1, std::vector<std::int16_t>(4000, 7));
    WriteAll(dir.filePath("run/call.scn"), "device 0 name=L modes=8\n"
                                           "0 0 ring count=1 interval=100\n"
                                           "500 0 audio file=../voices/caller.wav\n");
    const ResultOr<Scenario> loaded = LoadScenario(dir.filePath("run/call.scn"));
    ASSERT_TRUE(loaded) << loaded.error().toStdString();
    const Scenario& s = loaded.value();
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[1].path, QDir::cleanPath(dir.filePath("voices/caller.wav")));
    ASSERT_TRUE(s.events[1].audio);
    EXPECT_EQ(s.events[1].audio->size(), 4000u);

    // caller.wav exists under voices but not under run, so the second line fails and the message
    // starts with the path and :2:. A scenario that cannot be read at all has no line to name, so
    // its message carries the path alone.
    WriteAll(dir.filePath("run/bad.scn"), "# one\n0 0 audio file=caller.wav\n");
    const ResultOr<Scenario> bad = LoadScenario(dir.filePath("run/bad.scn"));
    EXPECT_FALSE(bad);
    EXPECT_TRUE(bad.error().startsWith(dir.filePath("run/bad.scn") + ":2: cannot read audio file"))
        << bad.error().toStdString();
    const ResultOr<Scenario> none = LoadScenario(dir.filePath("run/none.scn"));
    EXPECT_FALSE(none);
    EXPECT_TRUE(
        none.error().startsWith(dir.filePath("run/none.scn") + ": cannot read the scenario"));
}

TEST(SimScenario, RunnerPlaysEventsFromTheStartMomentAndQuitPressesExit)
{
    CoreFixture f;
    Scenario s;
    ScenarioError error;
    // The events stand out of time order, and quit is written before a hangup of the same moment,
    // so the runner must go by time and still reach both.
    ASSERT_TRUE(ParseScenario("device 0 name=L modes=8\n"
                              "9000 0 pickup\n"
                              "0 0 callerid number=42\n"
                              "0 0 ring count=7 interval=4000\n"
                              "9500 quit\n"
                              "9500 0 hangup\n",
                              ".", s, error));
    SimLines lines(f.clock, s.devices);
    QStringList trace;
    std::uint32_t app = 0, count = 0, hLine = 0;
    lines.lineInitialize(
        [&](std::uint32_t, std::uint32_t msg, std::uint32_t, std::uint32_t p1, std::uint32_t,
            std::uint32_t p3) {
            trace << QStringLiteral("%1:%2:%3@%4").arg(msg).arg(p1).arg(p3).arg(f.clock.nowMs());
        },
        "Parlowin", app, count);
    lines.lineOpen(app, 0, hLine, 0x30000, 0, 6, 8);
    // Ring messages go to an application that has asked for them, so this comes before the runner
    // starts.
    lines.lineSetStatusMessages(hLine, tapi::LINEDEVSTATE_RINGING, 0);
    int exits = 0;
    f.core.hooks.PressExit = [&] { ++exits; };
    // SimLines was built from s.devices above; after this move s must not be read again.
    ScenarioRunner runner(f.clock, lines, std::move(s));

    f.clock.advance(5000); // the main window is still loading
    // Event times count from start(), not from construction, so nothing may play during this wait.
    EXPECT_TRUE(trace.isEmpty());
    runner.start(f.core);
    // Stops 1 ms before quit, at 5000 + 9499 = 14499. Rings 4000 ms apart fall at 5000, 9000 and
    // 13000, and the pickup at 14000 adds no entry to the trace.
    f.clock.advance(9499);
    EXPECT_EQ(trace, (QStringList{"2:2:0@5000", "8:2:1@5000", "1:32768:0@5000", "8:2:2@9000",
                                  "8:2:3@13000"}));
    EXPECT_EQ(exits, 0);
    f.clock.advance(1);
    EXPECT_EQ(exits, 1);
    // Quit comes first in the text, yet the hangup still plays: pressing exit does not by itself
    // drop the events left for that moment.
    EXPECT_EQ(trace.last(), "2:16384:0@14500") << "hang-up at the same moment as quit";
    EXPECT_TRUE(runner.finished());
    EXPECT_TRUE(runner.warnings().isEmpty());
}

TEST(SimScenario, FactoryPicksTheBackend)
{
    FakeClock clock;
    TelephonyBackend plain;
    ASSERT_TRUE(CreateTelephonyBackend(clock, QString(), plain));
    ASSERT_NE(plain.telephony(), nullptr);
    EXPECT_EQ(plain.telephony()->backendName(), "sim");
    EXPECT_EQ(plain.scenario, nullptr);
    std::uint32_t app = 0, count = 0;
    ASSERT_EQ(plain.telephony()->lineInitialize([](auto...) {}, "Parlowin", app, count), 0);
    EXPECT_EQ(count, 1u);
    LineDevCaps caps;
    ASSERT_EQ(plain.telephony()->lineGetDevCaps(app, 0, 0x30000, caps), 0);
    EXPECT_EQ(caps.lineName, "Simulated voice line 0");

    QTemporaryDir dir;
    // A scripted failure appears as the return value of the call it names, so -3 here proves that
    // the scenario reached the backend.
    WriteAll(dir.filePath("s.scn"), "fail op=lineInitialize result=-3\n");
    TelephonyBackend scripted;
    ASSERT_TRUE(CreateTelephonyBackend(clock, dir.filePath("s.scn"), scripted));
    ASSERT_NE(scripted.scenario, nullptr);
    EXPECT_EQ(scripted.telephony()->lineInitialize([](auto...) {}, "Parlowin", app, count), -3);

    WriteAll(dir.filePath("bad.scn"), "0 0 ring\n");
    TelephonyBackend broken;
    // A bad scenario is reported with path and line while the backend stays empty, so a caller
    // must check the result before using telephony(). Both ring fields are missing; count= is the
    // one named.
    EXPECT_EQ(CreateTelephonyBackend(clock, dir.filePath("bad.scn"), broken).error(),
              dir.filePath("bad.scn") + ":1: missing field count=");
    EXPECT_EQ(broken.telephony(), nullptr);
}

TEST(SimScenario, QuitThatEndsTheRunnerStopsTheRunCleanly)
{
    CoreFixture f;
    Scenario s;
    ScenarioError error;
    ASSERT_TRUE(ParseScenario("100 quit\n100 0 ring count=1 interval=10\n", ".", s, error));
    SimLines lines(f.clock, s.devices);
    auto runner = std::make_unique<ScenarioRunner>(f.clock, lines, std::move(s));
    // The hook destroys the runner from inside the runner's own event handling. Once PressExit
    // returns, the runner must not touch its members, nor play the ring that is due at the same
    // 100 ms.
    f.core.hooks.PressExit = [&] { runner.reset(); };
    runner->start(f.core);
    f.clock.advance(1000);
    EXPECT_EQ(runner, nullptr);
    EXPECT_EQ(lines.lastCall(0), 0u) << "nothing after quit runs once the program is gone";
}

TEST(SimScenario, EventTheLineCannotTakeIsAWarning)
{
    CoreFixture f;
    Scenario s;
    ScenarioError error;
    ASSERT_TRUE(ParseScenario("7 0 pickup\n", ".", s, error));
    SimLines lines(f.clock, s.devices);
    ScenarioRunner runner(f.clock, lines, std::move(s));
    runner.start(f.core);
    f.clock.advance(10);
    ASSERT_EQ(runner.warnings().size(), 1);
    // The number in the warning is the line of the scenario text, not the phone line index, which
    // is 0 here.
    EXPECT_TRUE(runner.warnings()[0].startsWith("scenario line 1:"));
}
