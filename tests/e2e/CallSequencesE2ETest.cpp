// Calls that follow one another on a line and starts that follow one another,
// through the real program in real time: the same sequences the whole-program
// tests play on the fake clock, here with the event loop, the process and its
// timers as a user runs them.
#include "tests/support/CalibratedSettings.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/FarEndMatch.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestWave.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

int Count(const QStringList& lines, const QString& text)
{
    return int(lines.count(text));
}

} // namespace

TEST(CallSequencesE2E, HangUpDuringTheGreetingThenAPickupThenAnAnsweredCall)
{
    TestApplication app;
    TempHome home;
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(CalibratedSettings(home, 1));
    std::vector<std::int16_t> greeting = DecodeSource(DemoFile("caller-speech.wav"));
    greeting.resize(8 * 8000);
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, greeting);
    // Call 1 hangs up 3 s into its 8 s greeting; call 2 is picked up while that
    // greeting would still play; call 3 is answered and leaves a message.
    const QString script =
        run.writeScenario("three.scn", "heard folder=heard\n"
                                       "1000 0 ring count=10 interval=2000\n"
                                       "10000 0 hangup\n"
                                       "11000 0 audio file=" +
                                           ScenarioDemoFile("caller-speech.wav") +
                                           "\n"
                                           "11000 0 ring count=10 interval=2000\n"
                                           "11500 0 pickup\n"
                                           "22000 0 hangup\n"
                                           "24000 0 ring count=10 interval=2000\n"
                                           "40000 0 audio file=" +
                                           ScenarioDemoFile("message.wav") +
                                           "\n"
                                           "48000 0 hangup\n"
                                           "51000 quit\n");
    ASSERT_TRUE(run.start(script));
    ASSERT_TRUE(run.waitForExit(90000)) << run.standardError().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.standardError().toStdString();
    EXPECT_FALSE(run.standardError().contains("ACM")) << run.standardError().toStdString();

    const QStringList journal = run.journal();
    EXPECT_EQ(Count(journal, "Line0Ring..."), 3);
    EXPECT_EQ(Count(journal, "Line0Start Recording"), 2) << journal.join("\n").toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 2) << recordings.join(", ").toStdString();
    ASSERT_TRUE(recordings[0].startsWith(u'A') && recordings[1].startsWith(u'M'));
    const std::vector<HeardCall> calls = ReadHeardCalls(run.heardFolder());
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].at("heard tone:*"), -1) << "call 1's tone reached the picked-up call";
    EXPECT_GE(calls[2].at("heard tone:*"), 0) << "call 3 was not greeted to its tone";
    ExpectFaithful(CompareWithFarEnd(run.recordingFolder() + u'/' + recordings[1],
                                     DecodeSource(DemoFile("caller-speech.wav")), calls[1]));
    ExpectFaithful(CompareWithFarEnd(run.recordingFolder() + u'/' + recordings[0],
                                     DecodeSource(DemoFile("message.wav")), calls[2]));
}

TEST(CallSequencesE2E, AModemUnpluggedForOneStartStillRecordsWhenItIsBack)
{
    TestApplication app;
    TempHome home;
    {
        ProgramRun unplugged(home, PARLOWIN_EXE);
        unplugged.writeSettings(CalibratedSettings(home, 1));
        ASSERT_TRUE(
            unplugged.start(unplugged.writeScenario("none.scn", "device none\n1000 quit\n")));
        ASSERT_TRUE(unplugged.waitForExit(30000)) << unplugged.standardError().toStdString();
        EXPECT_EQ(IniValue(unplugged.settingsText(), "Line0", "Param1"), "2100");
        EXPECT_EQ(IniValue(unplugged.settingsText(), "Modem", "Line0"),
                  "Simulated voice line 0  [12]");
    }
    ProgramRun back(home, PARLOWIN_EXE);
    const QString script =
        back.writeScenario("back.scn", "500 0 audio file=" + ScenarioDemoFile("caller-speech.wav") +
                                           "\n"
                                           "1000 0 ring count=10 interval=2000\n"
                                           "3500 0 pickup\n"
                                           "12000 0 hangup\n"
                                           "15000 quit\n");
    ASSERT_TRUE(back.start(script));
    ASSERT_TRUE(back.waitForExit(40000)) << back.standardError().toStdString();
    EXPECT_EQ(back.exitCode(), 0);
    const QStringList recordings = back.recordings();
    ASSERT_EQ(recordings.size(), 1) << back.journal().join("\n").toStdString();
    EXPECT_TRUE(recordings.front().startsWith(u'M'));
}
