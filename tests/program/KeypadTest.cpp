// The keypad menu through the assembled program on the fake clock: a call picked
// up on an extension, the far end pressing keys, what the journal shows, which
// prompts reach the computer's sound output and how the call ends.
#include "telephony/sim/ScenarioRunner.h"
#include "tests/support/ProgramFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The journal from the call's "Ring..." on.
QStringList FromRing(const QStringList& journal)
{
    const qsizetype ring = journal.indexOf(QStringLiteral("Line0Ring..."));
    return ring < 0 ? QStringList() : journal.mid(ring);
}

struct KeypadCase {
    const char* name;
    const char* keys; // scenario lines after the pickup at 3500 ms
    QStringList journal;
    QStringList played;
};

} // namespace

TEST(KeypadMenu, GatheredKeysRunAsOneCommand)
{
    const QStringList call{"Line0Ring...", "Line0Start Recording"};
    const QStringList hungUp{"Line0Disconnected"};
    const KeypadCase cases[] = {
        {"1 and 2 within two seconds are one entry, journaled, no prompt",
         "6000 0 keys digits=12 gap=1500\n20000 0 hangup\n",
         call + QStringList{"[ 12 ]"} + hungUp,
         {}},
        {"1, a pause of four seconds, 2: prompt 1, then prompt 2",
         "6000 0 keys digits=1\n10000 0 keys digits=2\n20000 0 hangup\n",
         call + QStringList{"Line0Calling 01", "Line0Calling 02"} + hungUp,
         {"01.wav", "02.wav (missing)"}},
        {"3 and 4 call their prompts; a missing prompt file is no fault",
         "6000 0 keys digits=3\n10000 0 keys digits=4\n20000 0 hangup\n",
         call + QStringList{"Line0Calling 03", "Line0Calling 04"} + hungUp,
         {"03.wav (missing)", "04.wav (missing)"}},
        {"* alone: nothing happens and nothing is journaled",
         "6000 0 keys digits=*\n20000 0 hangup\n",
         call + hungUp,
         {}},
        {"# ends the recording and hangs up; nothing is left for the far end to hang up",
         "12000 0 keys digits=#\n",
         call + QStringList{"#End of Recording"},
         {}},
        {"a key just before the caller hangs up journals the empty entry",
         "12000 0 keys digits=5\n12300 0 hangup\n",
         call + hungUp + QStringList{"[  ]"},
         {}},
        {"keys in the same tick rhythm: 1 then 9 a second later are one entry",
         "6000 0 keys digits=19 gap=1000\n20000 0 hangup\n",
         call + QStringList{"[ 19 ]"} + hungUp,
         {}},
    };
    for (const KeypadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture f;
        f.writeCalibratedSettings();
        WriteAll(f.home.data() + "/01.wav", ReadAll(f.home.root() + "/message.wav"));
        const QString script =
            f.writeScenario("keys.scn", QByteArray("1000 0 ring count=10 interval=2000\n"
                                                   "1000 0 audio file=caller-speech.wav\n"
                                                   "3500 0 pickup\n") +
                                            c.keys + "30000 quit\n");
        ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
        ASSERT_TRUE(f.runUntilEnded());
        EXPECT_TRUE(f.program->scenario()->warnings().isEmpty())
            << f.program->scenario()->warnings().join("\n").toStdString();
        EXPECT_EQ(FromRing(f.journal()), c.journal) << f.journal().join("\n").toStdString();
        EXPECT_EQ(f.frontEnd->played, c.played);
        // Every call is recorded and ends as a recording, "#" included.
        ASSERT_EQ(f.recordings().size(), 1) << f.journal().join("\n").toStdString();
        EXPECT_TRUE(f.recordings().front().startsWith(u'M'));
        EXPECT_EQ(f.program->core.lineTable.line[0].hCall, 0u);
    }
}

TEST(KeypadMenu, HashEndsTheRecordingAtOnceAndDropsTheCallHalfASecondLater)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    const QString script = f.writeScenario("hash.scn", "heard folder=heard\n"
                                                       "1000 0 ring count=10 interval=2000\n"
                                                       "1000 0 audio file=caller-speech.wav\n"
                                                       "3500 0 pickup\n"
                                                       "6000 0 keys digits=#\n"
                                                       "30000 quit\n");
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    ASSERT_TRUE(f.runUntilEnded());
    const std::vector<HeardCall> calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 1u);
    // Steps count from the offer at 1000 ms. The key is pressed 5000 ms in and
    // reported within its tone; the command runs 2.4 to 3.2 s later and the call
    // is dropped 500 ms after that.
    ASSERT_GE(calls[0].at("connected"), 0);
    const qint64 idle = calls[0].at("idle");
    EXPECT_GE(idle, 5000 + 2400 + 500);
    EXPECT_LE(idle, 5000 + 250 + 3200 + 500 + 100);
    EXPECT_EQ(calls[0].at("hangup"), -1);
}
