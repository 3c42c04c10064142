// Blocked callers through the assembled program on the fake clock: each of the
// three things a blocked call can get, the calls around it recorded as usual,
// and a caller blocked from the pop-up whose next call ends before its second ring.
#include "tests/support/DemoFiles.h"
#include "tests/support/ProgramFixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A blocked caller, then a caller who leaves a message: rings 2000 ms apart,
// identities half a second after the first ring.
const QByteArray kTwoCalls = "heard folder=heard\n"
                             "1000 0 ring count=10 interval=2000\n"
                             "1500 0 callerid number=19005551234 name=\"Prize Draw\"\n"
                             "21000 0 hangup\n"
                             "40000 0 ring count=10 interval=2000\n"
                             "40500 0 callerid number=5550188 name=\"Tom\"\n"
                             "54500 0 audio file=message.wav\n"
                             "64000 0 hangup\n"
                             "70000 quit\n";

struct BlockingFixture : ProgramFixture {
    explicit BlockingFixture(const char* action = nullptr)
    {
        writeCalibratedSettings();
        if (action) {
            QByteArray ini = ReadAll(home.settingsFile());
            WriteAll(home.settingsFile(), ini + "[Blocking]\nAction=" + action + "\n");
        }
        WriteAll(home.data() + "/Blocked.txt", "1900*\tprize draws\n");
        EXPECT_TRUE(QFile::copy(DemoFile("Greeting.wav"), home.data() + "/Greeting.wav"));
    }
    bool lineHasCall() const { return program->core.lineTable.line[0].hCall != 0; }
    // Test time from now until line 0 has no call, in steps of 10 ms; -1 when it
    // still has one after `limitMs`.
    qint64 msUntilLineFree(qint64 limitMs)
    {
        for (qint64 t = 0; t <= limitMs; t += 10) {
            if (!lineHasCall())
                return t;
            clock.advance(10);
        }
        return -1;
    }
    QStringList blockedLines() const { return journal().filter("Blocked on line 0: "); }
};

} // namespace

TEST(Blocking, AHungUpCallerLeavesOneJournalLineAndNoRecordingAndTheNextCallIsAnswered)
{
    BlockingFixture f;
    ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kTwoCalls))) << f.scenarioError.toStdString();
    f.clock.advance(1500); // the identity has just arrived
    const qint64 freeAfterMs = f.msUntilLineFree(5000);
    EXPECT_GE(freeAfterMs, 0);
    EXPECT_LE(freeAfterMs, 3000) << "the line is free again within 3 s of the caller identity";
    std::printf("[ measured ] line free %lld ms after the caller identity\n",
                static_cast<long long>(freeAfterMs));
    ASSERT_TRUE(f.runUntilEnded());

    const QStringList blocked = f.blockedLines();
    ASSERT_EQ(blocked.size(), 1);
    EXPECT_TRUE(blocked.front().startsWith("Blocked on line 0: 19005551234 (pattern 1900*)"))
        << blocked.front().toStdString();
    EXPECT_TRUE(f.frontEnd->callerIdPopup.filter("19005551234").isEmpty()) << "no pop-up";
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1) << recordings.join(u' ').toStdString();
    EXPECT_TRUE(recordings.front().startsWith(u'A') && recordings.front().contains("5550188"));
    EXPECT_EQ(f.program->blocking.blockedToday(), 1);

    // The count is the day's, across a restart.
    f.stop();
    ASSERT_TRUE(f.start());
    EXPECT_EQ(f.program->blocking.blockedToday(), 1);
}

TEST(Blocking, TheMessageChoicePlaysBlockedWavThenHangsUpAndTheRingChoiceNeverAnswers)
{
    {
        SCOPED_TRACE("message");
        BlockingFixture f("message");
        ASSERT_TRUE(QFile::copy(DemoFile("Greeting.wav"), f.home.data() + "/Blocked.wav"));
        ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kTwoCalls)));
        ASSERT_TRUE(f.runUntilEnded());
        EXPECT_EQ(f.blockedLines().size(), 1);
        const auto calls = f.heardCalls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_GT(calls[0].pcm.size(), 8000u) << "the blocked caller heard Blocked.wav";
        const QStringList recordings = f.recordings();
        ASSERT_EQ(recordings.size(), 1) << recordings.join(u' ').toStdString();
        EXPECT_TRUE(recordings.front().contains("5550188"));
    }
    {
        SCOPED_TRACE("ring");
        BlockingFixture f("ring");
        // Ten rings, then the caller gives up: no pickup is taken from the rings
        // that stop, and nothing is answered by count.
        ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kTwoCalls)));
        f.clock.advance(19000);
        EXPECT_TRUE(f.lineHasCall()) << "still ringing after ten rings' time";
        ASSERT_TRUE(f.runUntilEnded());
        EXPECT_EQ(f.blockedLines().size(), 1);
        const QStringList recordings = f.recordings();
        ASSERT_EQ(recordings.size(), 1) << recordings.join(u' ').toStdString();
        EXPECT_TRUE(recordings.front().startsWith(u'A'));
        EXPECT_TRUE(f.frontEnd->callerIdPopup.filter("19005551234").isEmpty());
    }
}

TEST(Blocking, ACallerBlockedFromThePopUpIsCutOffBeforeTheSecondRingNextTime)
{
    BlockingFixture f;
    const QString script = f.writeScenario("again.scn", "1000 0 ring count=10 interval=2000\n"
                                                        "1500 0 callerid number=5550123\n"
                                                        "3500 0 pickup\n"
                                                        "12000 0 hangup\n"
                                                        "20000 0 ring count=10 interval=2000\n"
                                                        "20500 0 callerid number=5550123\n"
                                                        "40000 quit\n");
    ASSERT_TRUE(f.start(script));
    f.clock.advance(1600);
    ASSERT_EQ(f.frontEnd->callerIdPopup.size(), 1);
    // The pop-up's Block button.
    f.program->core.hooks.BlockCaller(QStringLiteral("5550123"));
    EXPECT_EQ(f.journal().filter("Added to the block list: 5550123").size(), 1);
    EXPECT_TRUE(
        ReadAll(f.home.data() + "/Blocked.txt").contains("5550123\tblocked from Parlowin on"));
    EXPECT_TRUE(f.lineHasCall()) << "the call under way goes on";

    f.clock.advance(20500 - 1600); // the next call's identity
    const qint64 freeAfterMs = f.msUntilLineFree(2000);
    EXPECT_GE(freeAfterMs, 0);
    EXPECT_LT(20500 + freeAfterMs, 22000) << "ended before the second ring";
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_EQ(f.blockedLines().size(), 1);
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1) << "only the first call, picked up";
    EXPECT_TRUE(recordings.front().startsWith(u'M'));
}

// Block, from any of its windows, blocks the caller it was given and nobody
// else, across a restart: a SIP caller whose number is a user name, a number
// that reads like a wildcard, and a caller without a number.
TEST(Blocking, BlockCallerBlocksThatCallerOnly)
{
    struct Case {
        const char* number; // as a window hands it to Block
        const char* entry;  // the line of Blocked.txt
        const char* blocked;
        const char* others[2];
    };
    const Case cases[] = {
        {"alice",
         "number \"alice\"",
         "number=alice name=\"Alice Smith\"",
         {"number=5550100 name=Alice", "number=Alice name=alice"}},
        {"*", "number \"*\"", "number=*", {"number=5550100", "number=5550101 name=*"}},
        {"UNKNOWN",
         "withheld",
         "number=5550100 flags=1",
         {"number=5550100 name=UNKNOWN", "number=5550101 flags=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        ProgramFixture f;
        f.writeCalibratedSettings();
        ASSERT_TRUE(f.start());
        f.program->core.hooks.BlockCaller(QString::fromUtf8(c.number));
        EXPECT_TRUE(ReadAll(f.home.data() + "/Blocked.txt")
                        .startsWith(QByteArray(c.entry) + "\tblocked from Parlowin on"))
            << ReadAll(f.home.data() + "/Blocked.txt").constData();
        f.stop();

        QByteArray script;
        int at = 1000;
        for (const char* identity : {c.others[0], c.blocked, c.others[1]}) {
            script += QByteArray::number(at) + " 0 ring count=3 interval=2000\n" +
                      QByteArray::number(at + 500) + " 0 callerid " + identity + "\n";
            // A blocked call is over before the caller could hang up.
            if (identity != c.blocked)
                script += QByteArray::number(at + 12000) + " 0 hangup\n";
            at += 20000;
        }
        ASSERT_TRUE(f.start(f.writeScenario("calls.scn", script + "70000 quit\n")))
            << f.scenarioError.toStdString();
        ASSERT_TRUE(f.runUntilEnded());
        const QStringList blocked = f.journal().filter("Blocked on line 0: ");
        ASSERT_EQ(blocked.size(), 1) << f.journal().join("\n").toStdString();
        EXPECT_TRUE(blocked.front().contains(QStringLiteral("(pattern %1)").arg(c.entry)))
            << blocked.front().toStdString();
        EXPECT_EQ(f.recordings().size(), 2) << f.recordings().join(" ").toStdString();
    }
}
