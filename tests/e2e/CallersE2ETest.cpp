// Who called and who was called, through the real program in real time: a caller
// with identity and a phone book entry who presses 1 and then "#", and outgoing
// calls dialled from the dial-out window that are answered, busy or never answered.
#include "dialer/PhoneBook.h"
#include "tests/support/CalibratedSettings.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/FarEndMatch.h"
#include "tests/support/ProgramRun.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One calibrated line whose callers' identity pops up.
QByteArray PopUpSettings(const TempHome& home)
{
    return CalibratedSettings(home, 1).replace("[Config]\n", "[Config]\nPopCallID=1\n");
}

} // namespace

TEST(CallersE2E, ACallerNamedByThePhoneBookPressesOneThenHash)
{
    TestApplication app;
    TempHome home;
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(PopUpSettings(home));
    WriteAll(home.data() + "/PhoneBook.txt",
             PhoneBookEntry::make("Garden Centre Ann", "5550123").toRecord());
    // Picked up on an extension at 3.5 s; key 1 at 6 s calls prompt 01, "#" at
    // 11 s ends the recording and hangs up.
    const QString script = run.writeScenario(
        "caller.scn", "heard folder=heard\n"
                      "1000 0 audio file=" +
                          ScenarioDemoFile("caller-speech.wav") +
                          "\n"
                          "1000 0 ring count=10 interval=2000\n"
                          "1500 0 callerid number=5550123 name=\"Garden Centre\"\n"
                          "3500 0 pickup\n"
                          "6000 0 keys digits=1\n"
                          "11000 0 keys digits=#\n"
                          "19000 quit\n");
    ASSERT_TRUE(run.start(script));
    ASSERT_TRUE(run.waitForExit(60000)) << run.standardError().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.standardError().toStdString();

    const QStringList journal = run.journal();
    const qsizetype ring = journal.indexOf("Line0Ring...");
    ASSERT_GE(ring, 0) << journal.join("\n").toStdString();
    EXPECT_EQ(journal.mid(ring, 6),
              QStringList({"Line0Ring...", "CallerID:5550123", "Garden Centre Ann",
                           "Line0Start Recording", "Line0Calling 01", "#End of Recording"}))
        << journal.join("\n").toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1) << journal.join("\n").toStdString();
    EXPECT_TRUE(QRegularExpression("^M\\d{4}-\\d\\d-\\d\\d~\\d\\d-\\d\\d-\\d\\d~5550123\\.wav$")
                    .match(recordings.front())
                    .hasMatch())
        << recordings.front().toStdString();
    // "#" hung up: the far end never had to.
    const std::vector<HeardCall> calls = ReadHeardCalls(run.heardFolder());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].at("hangup"), -1);
    EXPECT_GE(calls[0].at("idle"), 0);
    EXPECT_EQ(IniValue(run.settingsText(), "Config", "Last_CallerID"), "5550123");
    EXPECT_EQ(IniValue(run.settingsText(), "Received", "1"), "5550123");
}

TEST(CallersE2E, OutgoingCallsAnsweredBusyAndNeverAnswered)
{
    TestApplication app;
    TempHome home;
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(PopUpSettings(home));
    // Answered two seconds after dialling, the far end talks and hangs up; then a
    // busy number and one that never answers, each dropped from the window.
    const QString script = run.writeScenario("dial.scn", "heard folder=heard\n"
                                                         "500 0 answer after=2000\n"
                                                         "500 0 audio file=" +
                                                             ScenarioDemoFile("caller-speech.wav") +
                                                             "\n"
                                                             "1000 0 dial number=5550123\n"
                                                             "9000 0 hangup\n"
                                                             "11000 0 busy after=1000\n"
                                                             "11000 0 dial number=5550188\n"
                                                             "15000 0 drop\n"
                                                             "17000 0 noanswer\n"
                                                             "17000 0 dial number=5550177\n"
                                                             "22000 0 drop\n"
                                                             "25000 quit\n");
    ASSERT_TRUE(run.start(script));
    ASSERT_TRUE(run.waitForExit(60000)) << run.standardError().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.standardError().toStdString();
    EXPECT_FALSE(run.standardError().contains("could not take"))
        << run.standardError().toStdString();

    const QStringList journal = run.journal();
    // Drop Call ends no recording on the busy and the unanswered call.
    EXPECT_EQ(journal.filter(QRegularExpression("^(Line0Start|Line0Disc|Line0Busy|Line0No|@)")),
              QStringList({"Line0Start Recording", "Line0Disconnected", "Line0Busy"}))
        << journal.join("\n").toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1) << journal.join("\n").toStdString();
    EXPECT_TRUE(QRegularExpression("^O.*~5550123\\.wav$").match(recordings.front()).hasMatch())
        << recordings.front().toStdString();
    const std::vector<HeardCall> calls = ReadHeardCalls(run.heardFolder());
    ASSERT_EQ(calls.size(), 3u);
    // Real time: the far end's timers run late by a few milliseconds.
    EXPECT_NEAR(calls[0].at("connected"), 2000, 250);
    EXPECT_NEAR(calls[1].at("busy"), 1000, 250);
    EXPECT_EQ(calls[2].at("connected"), -1);
    for (const HeardCall& call : calls)
        EXPECT_GE(call.at("idle"), 0) << call.base.toStdString();
    EXPECT_EQ(IniValue(run.settingsText(), "Made", "1"), "5550123");
    EXPECT_EQ(IniValue(run.settingsText(), "Made", "2"), "5550188");
    EXPECT_EQ(IniValue(run.settingsText(), "Made", "3"), "5550177");
}
