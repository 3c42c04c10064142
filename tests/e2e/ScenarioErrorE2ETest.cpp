// A scenario the program cannot follow stops it before the run: the fault with
// its line on standard error, a non-zero exit, and nothing started.
#include "tests/support/ProgramRun.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct BadScenario {
    const char* what;
    QByteArray text;     // empty: the scenario file does not exist
    const char* located; // "<file>:<line>: " as stderr must show it
    const char* reason;
};

class ScenarioErrorE2E : public ::testing::TestWithParam<BadScenario> {};

} // namespace

TEST_P(ScenarioErrorE2E, IsReportedWithItsLineAndTheRunDoesNotStart)
{
    const BadScenario& bad = GetParam();
    TestApplication app;
    TempHome home;
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings("[Config]\nLanguage=0\nLine=1\nLine0=1\nSaveFile=" + home.data().toUtf8() +
                      "/waveFiles/\n");
    const QString path =
        bad.text.isEmpty() ? home.root() + "/bad.scn" : run.writeScenario("bad.scn", bad.text);
    ASSERT_TRUE(run.start(path));
    ASSERT_TRUE(run.waitForExit(20000)) << "the program started the run";
    EXPECT_FALSE(run.crashed());
    EXPECT_NE(run.exitCode(), 0);
    const QString stderrText = QString::fromUtf8(run.standardError());
    EXPECT_TRUE(stderrText.contains(path + QLatin1String(bad.located))) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(QLatin1String(bad.reason))) << stderrText.toStdString();
    // No journal, no start-up steps, no line opened.
    EXPECT_TRUE(run.journal().isEmpty()) << run.journal().join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.data() + "/Steps.txt"));
    EXPECT_FALSE(QFileInfo::exists(home.data() + "/settings.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ScenarioErrorE2E,
    ::testing::Values(
        BadScenario{"UnknownEvent", "# a call\n1000 0 ring count=3 interval=2000\n2000 0 ringg\n",
                    ":3: ", "unknown event \"ringg\""},
        BadScenario{"BadValue", "\n\n1000 0 ring count=three interval=2000\n",
                    ":3: ", "bad value for count"},
        BadScenario{"UnknownField", "1000 0 hangup after=5\n", ":1: ", "unknown field \"after\""},
        BadScenario{"UnreadableAudio", "heard folder=heard\n1000 0 audio file=missing.wav\n",
                    ":2: ", "cannot read audio file"},
        BadScenario{"HeardTwice", "heard folder=a\nheard folder=b\n",
                    ":2: ", "heard is given twice"},
        BadScenario{"MissingScenarioFile", "", ": ", "cannot read the scenario"}),
    [](const ::testing::TestParamInfo<BadScenario>& info) { return info.param.what; });
