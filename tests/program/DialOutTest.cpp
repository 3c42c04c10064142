// Dialling out through the assembled program on the fake clock: the dial-out
// window's model presses Dial and Drop Call as a scenario says, the simulated far
// end answers, is busy or never answers, and the recording, the journal, the
// dialled-number records and the window's buttons show what happened.
#include "dialer/PhoneBook.h"
#include "telephony/sim/ScenarioRunner.h"
#include "tests/support/ProgramFixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One outgoing call and its expected traces. The name is a sentence for the failure trace, and the
// script leaves out the heard and quit lines, which the test adds.
struct DialCase {
    const char* name;
    const char* script;
    QStringList journal;   // from the first status line of a call on
    const char* recording; // pattern of the one recording, or nullptr for none
    const char* made1;     // `Made`/`1`
    int messages;          // message boxes shown
    bool droppedByUs;      // the far end saw our hang-up, not its own
};

// Drops what was journaled before the first status line and keeps everything after it, status line
// or not, so an unexpected later line also fails the comparison.
QStringList CallJournal(const QStringList& journal)
{
    for (qsizetype i = 0; i < journal.size(); ++i)
        if (journal[i].startsWith("Line0Start") || journal[i].startsWith("@") ||
            journal[i].startsWith("Line0Disc") || journal[i].startsWith("Line0Busy") ||
            journal[i].startsWith("Line0No Answer"))
            return journal.mid(i);
    // No status line at all gives an empty list, which is what the calls that leave no trace
    // expect.
    return {};
}

} // namespace

TEST(DialOut, OutgoingCallsEndAsTheFarEndAndTheUserSay)
{
    // The call is dialled at 1000, answered 2000 ms later at 3000, and recorded from one second
    // after that, at 4000. The drop at 3500 in the last case therefore falls between answer and
    // recording, while the one at 9000 ends a recording in progress.
    const DialCase cases[] = {
        {"answered after two seconds: recorded as kind O, named with the number as typed",
         "500 0 answer after=2000\n"
         "500 0 audio file=caller-speech.wav\n"
         "1000 0 dial number=\"555 0123 \"\n"
         "12000 0 hangup\n",
         {"Line0Start Recording", "Line0Disconnected"},
         "^O\\d{4}-\\d\\d-\\d\\d~\\d\\d-\\d\\d-\\d\\d~555 0123 \\.wav$",
         "555 0123",
         0,
         false},
        {"the user drops an answered call",
         "500 0 answer after=2000\n"
         "1000 0 dial number=5550123\n"
         "9000 0 drop\n",
         {"Line0Start Recording", "@End of Recording"},
         "^O.*~5550123\\.wav$",
         "5550123",
         0,
         true},
        {"busy: journaled, nothing is recorded and the window waits for Drop Call, which "
         "ends no recording",
         "500 0 busy after=1500\n"
         "1000 0 dial number=5550188\n"
         "9000 0 drop\n",
         {"Line0Busy"},
         nullptr,
         "5550188",
         0,
         true},
        {"ringing on unanswered until Drop Call: nothing journaled, nothing recorded",
         "500 0 noanswer\n"
         "1000 0 dial number=5550177\n"
         "20000 0 drop\n",
         {},
         nullptr,
         "5550177",
         0,
         true},
        {"the line gives up for want of an answer: journaled; the window still waits",
         "500 0 noanswer after=8000\n"
         "1000 0 dial number=5550166\n"
         "20000 0 drop\n",
         {"Line0No Answer", "Line0Disconnected"},
         nullptr,
         "5550166",
         0,
         true},
        {"the user drops an answered call before its recording starts: no end of recording",
         "500 0 answer after=2000\n"
         "1000 0 dial number=5550155\n"
         "3500 0 drop\n",
         {},
         nullptr,
         "5550155",
         0,
         true},
    };
    for (const DialCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh program and home for each case, so that the dialled-number records start empty
        // and the new number is expected in record 1.
        ProgramFixture f;
        f.writeCalibratedSettings();
        // The quit at 30000 lies well after the latest step of a case, at 20000, so the call can
        // be freed and the recording finished first.
        const QString script = f.writeScenario("dial.scn", QByteArray("heard folder=heard\n") +
                                                               c.script + "30000 quit\n");
        ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
        // The reference is used only before the run ends; afterwards the program may be gone, as
        // the null check below allows for.
        const DialOut& window = f.program->dialOut;
        // 500 ms after the dial, and before the earliest drop or hang-up, so every case is still
        // calling here.
        f.clock.advance(1500);
        // Calling: from the accepted request until the recording has ended or Drop.
        EXPECT_FALSE(window.cmdDialEnabled);
        EXPECT_TRUE(window.cmdDropEnabled);
        EXPECT_FALSE(window.cmdExitEnabled);
        ASSERT_TRUE(f.runUntilEnded());
        EXPECT_TRUE(f.program == nullptr || f.program->scenario()->warnings().isEmpty());
        EXPECT_EQ(CallJournal(f.journal()), c.journal) << f.journal().join("\n").toStdString();
        EXPECT_EQ(int(f.messages.size()), c.messages);
        const QStringList recordings = f.recordings();
        // A null pattern means that no recording may exist.
        if (c.recording) {
            ASSERT_EQ(recordings.size(), 1);
            EXPECT_TRUE(QRegularExpression(c.recording).match(recordings.front()).hasMatch())
                << recordings.front().toStdString();
        } else {
            EXPECT_TRUE(recordings.isEmpty()) << recordings.join(",").toStdString();
        }
        // In the first case the typed number ends in a space. The record is expected without it,
        // although the recording's name keeps it.
        EXPECT_EQ(IniValue(f.settingsText(), "Made", "1"), c.made1);
        // An empty second record shows that the number was entered once, not again when the call
        // ended.
        EXPECT_EQ(IniValue(f.settingsText(), "Made", "2"), "");
        const std::vector<HeardCall> calls = f.heardCalls();
        ASSERT_EQ(calls.size(), 1u);
        // Steps are times in milliseconds, and a negative one means that the step did not happen.
        EXPECT_GE(calls[0].at("dialled"), 0);
        // The far end's own hang-up is noted as a step, so it must be missing exactly when the
        // call was dropped from our side.
        EXPECT_EQ(calls[0].at("hangup") >= 0, !c.droppedByUs);
        EXPECT_GE(calls[0].at("idle"), 0) << "the call was never freed";
    }
}

// Checks the start of the recording to the millisecond, and that the window's buttons come back
// once the recording has stopped.
TEST(DialOut, AnsweredCallIsRecordedFromOneSecondAfterItConnectedAndTheWindowFreedAfter)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    const QString script = f.writeScenario("answered.scn", "heard folder=heard\n"
                                                           "500 0 answer after=2000\n"
                                                           "1000 0 dial number=5550123\n"
                                                           "12000 0 hangup\n"
                                                           "20000 quit\n");
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    DialOut& window = f.program->dialOut;
    const LineState& line = f.program->core.lineTable.line[0];
    // This is 3999 ms, one short of the start at 4000: dial at 1000, answer after 2000, then one
    // second. The next advance of 2 passes the boundary.
    f.clock.advance(1000 + 2000 + 999);
    EXPECT_EQ(line.recording, 0);
    f.clock.advance(2);
    EXPECT_EQ(line.recording, 1);
    EXPECT_EQ(line.recordKind, "O");
    EXPECT_FALSE(window.cmdDialEnabled);
    // Brings the clock from 4001 to exactly 12000, the moment of the hang-up.
    f.clock.advance(12000 - 4001);
    // The far end hung up; Timer1 sees the recording stopped within its second.
    f.clock.advance(1100);
    // The clock stands at 13100, so a timer with a one-second period has fired at least once since
    // the hang-up.
    EXPECT_TRUE(window.cmdDialEnabled);
    EXPECT_FALSE(window.cmdDropEnabled);
    EXPECT_TRUE(window.cmdExitEnabled);
    EXPECT_TRUE(window.cmdExit_Click());
    ASSERT_TRUE(f.runUntilEnded());
    ASSERT_EQ(f.recordings().size(), 1) << f.journal().join("\n").toStdString();
    // Recorded from one second after the connection to the hang-up.
    const std::vector<HeardCall> calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 1u);
    // Counted from the dial, not from the start of the program, where the connection falls at
    // 3000.
    EXPECT_EQ(calls[0].at("connected"), 2000);
}

// Each request must be turned down before the line is used: no call heard at the far end and no
// dialled-number record.
TEST(DialOut, RefusedBeforeAnythingIsDialled)
{
    struct Case {
        const char* name;
        const char* dial;
        const char* message;
    };
    // A null message stands for a refusal without a message box. The other texts are compared by
    // their beginning only.
    const Case cases[] = {
        {"a text that is no number", "1000 0 dial number=\"555;ATH\"\n",
         "Only dial characters can be dialled"},
        {"a line that is not open", "1000 1 dial number=5550123\n", "No Line"},
        {"an empty number, without a message", "1000 0 dial number=\"  \"\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture f;
        f.writeCalibratedSettings();
        const QString script = f.writeScenario(
            "refused.scn", QByteArray("heard folder=heard\n"
                                      "device 0 name=\"Simulated voice line 0\" modes=12\n"
                                      "device 1 name=\"Simulated voice line 1\" modes=12\n") +
                               c.dial + "5000 quit\n");
        ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
        ASSERT_TRUE(f.runUntilEnded());
        if (c.message) {
            ASSERT_EQ(f.messages.size(), 1u);
            EXPECT_TRUE(f.messages[0].text.startsWith(c.message))
                << f.messages[0].text.toStdString();
        } else {
            EXPECT_TRUE(f.messages.empty());
        }
        // The far end would have noted a call even if it had been dropped at once.
        EXPECT_TRUE(f.heardCalls().empty());
        EXPECT_EQ(IniValue(f.settingsText(), "Made", "1"), "");
    }
}

// The mark that makes a recording kind O must not outlive the dialled call. Each case ends that
// call in a different way before it connects, then lets a caller ring on the same line.
TEST(DialOut, ADialledCallThatNeverConnectedLeavesTheNextPickedUpCallKindM)
{
    // However the dialled call ends before it connects, the line's next call,
    // picked up on an extension, is the caller's, not an outgoing one.
    struct Case {
        const char* name;
        const char* dialled;
    };
    // Every dialled call is over by 5000, three seconds before the next one rings at 8000.
    const Case cases[] = {
        {"nobody answers, the user drops it",
         "500 0 noanswer\n1000 0 dial number=5550177\n5000 0 drop\n"},
        {"busy, the user drops it", "500 0 busy after=1500\n1000 0 dial number=5550188\n"
                                    "5000 0 drop\n"},
        {"the far end gives up before answering, nobody drops it",
         "500 0 noanswer\n1000 0 dial number=5550177\n5000 0 hangup\n"},
        {"busy, and the line reports the call's end",
         "500 0 busy after=1500\n1000 0 dial number=5550188\n4000 0 hangup\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture f;
        f.writeCalibratedSettings();
        const QString script =
            f.writeScenario("after.scn", QByteArray("heard folder=heard\n") + c.dialled +
                                             "8000 0 ring count=10 interval=2000\n"
                                             "10500 0 pickup\n"
                                             "22000 0 hangup\n"
                                             "26000 quit\n");
        ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
        ASSERT_TRUE(f.runUntilEnded());
        EXPECT_TRUE(f.program == nullptr || f.program->scenario()->warnings().isEmpty());
        const QStringList recordings = f.recordings();
        ASSERT_EQ(recordings.size(), 1) << f.journal().join("\n").toStdString();
        EXPECT_TRUE(recordings.front().startsWith(u'M')) << recordings.front().toStdString();
        const std::vector<HeardCall> calls = f.heardCalls();
        // The first entry is the dialled call and the second the caller's. The count is asserted
        // before the first is looked at.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_GE(calls[0].at("idle"), 0) << "the dialled call was never freed";
    }
}

// There are ten records, so the eleventh number pushes out the oldest and moves the others down by
// one.
TEST(DialOut, TheEleventhDialledNumberShiftsTheRecords)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    QByteArray script;
    // Call i is dialled at i * 2000 and dropped a second later, so each line is free before the
    // next dial. The last is dialled at 22000 and dropped at 23000, ahead of the quit at 30000.
    for (int i = 1; i <= 11; ++i) {
        const QByteArray at = QByteArray::number(i * 2000);
        // The far end's behaviour is set before the dial that shares its time, and anew for each
        // call.
        script += at + " 0 noanswer\n" + at + " 0 dial number=55500" + QByteArray::number(i) +
                  "\n" + QByteArray::number(i * 2000 + 1000) + " 0 drop\n";
    }
    ASSERT_TRUE(f.start(f.writeScenario("eleven.scn", script + "30000 quit\n")))
        << f.scenarioError.toStdString();
    ASSERT_TRUE(f.runUntilEnded());
    // Record k holds number k + 1: record 1 is 555002 and record 10 is 5550011, while 555001 is
    // gone.
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(IniValue(f.settingsText(), "Made", QByteArray::number(k).constData()),
                  "55500" + QString::number(k + 1))
            << k;
}

// The dial comes at 2000, while the line has been ringing since 1000 and before the pickup at
// 3500, though the script lists it after the pickup. It must change neither the caller's number
// nor the kind of the recording, and must leave no record.
TEST(DialOut, DiallingOnARingingLineKeepsTheCallersNumberForItsRecording)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    const QString script = f.writeScenario("busyline.scn", "1000 0 ring count=10 interval=2000\n"
                                                           "1500 0 callerid number=5550123\n"
                                                           "3500 0 pickup\n"
                                                           "2000 0 dial number=5550999\n"
                                                           "16000 0 hangup\n"
                                                           "20000 quit\n");
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_TRUE(f.messages.empty());
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1) << f.journal().join("\n").toStdString();
    EXPECT_TRUE(recordings.front().startsWith(u'M'));
    EXPECT_TRUE(recordings.front().endsWith("~5550123.wav")) << recordings.front().toStdString();
    EXPECT_EQ(IniValue(f.settingsText(), "Made", "1"), "");
}

// Two calls overlap on two lines. Drop has to act on the line that was dialled, not on the one
// chosen in the window, and the other recording has to run on to its own hang-up.
TEST(DialOut, DropEndsTheDialledCallWhateverLineIsChosenAndLeavesAnotherLinesCallRecording)
{
    // A caller on line 0 is picked up on an extension and recorded; meanwhile line
    // 1 dials out and is answered. Drop is pressed with line 0 chosen.
    ProgramFixture f;
    // Both lines need settings here, as one takes the caller and the other dials.
    f.writeCalibratedSettings(2);
    const QString script =
        f.writeScenario("twolines.scn", "heard folder=heard\n"
                                        "device 0 name=\"Simulated voice line 0\" modes=12\n"
                                        "device 1 name=\"Simulated voice line 1\" modes=12\n"
                                        "500 1 answer after=2000\n"
                                        "1000 0 audio file=caller-speech.wav\n"
                                        "1000 0 ring count=10 interval=2000\n"
                                        "3500 0 pickup\n"
                                        "2000 1 dial number=5550123\n"
                                        "12000 0 drop\n"
                                        "20000 0 hangup\n"
                                        "24000 quit\n");
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    DialOut& window = f.program->dialOut;
    // At 11000 both calls are connected and the drop at 12000 is still to come.
    f.clock.advance(11000);
    // Calling: the line choice stays on the dialled line.
    EXPECT_TRUE(window.calling());
    EXPECT_EQ(window.combo1(), "1");
    // The setter reports a refused choice by returning false, and the old choice has to remain.
    EXPECT_FALSE(window.setCombo1("0"));
    EXPECT_EQ(window.combo1(), "1");
    f.clock.advance(1100);
    EXPECT_FALSE(window.calling());
    EXPECT_TRUE(window.cmdDialEnabled);
    EXPECT_TRUE(window.setCombo1("0"));
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_TRUE(f.program == nullptr || f.program->scenario()->warnings().isEmpty());

    EXPECT_EQ(f.journal().filter(QRegularExpression("^(@|Line\\d(Start|Disc))")),
              (QStringList{"Line1Start Recording", "Line0Start Recording", "@End of Recording",
                           "Line0Disconnected"}))
        << f.journal().join("\n").toStdString();
    // The caller on line 0 hung up by himself; the dialled call was ours to end.
    const std::vector<HeardCall> calls = f.heardCalls();
    // The caller's hang-up at 20000 counts as 19000 from the offer at 1000.
    ASSERT_EQ(calls.size(), 2u);
    // (Steps count from the offer, at 1000 ms, and from the dial, at 2000 ms.)
    EXPECT_EQ(calls[0].at("hangup"), 19000) << "the caller on line 0 was hung up on";
    EXPECT_EQ(calls[1].at("hangup"), -1);
    // The drop at 12000 is 10000 from the dial at 2000, and the call is idle 500 ms after it.
    EXPECT_EQ(calls[1].at("idle"), 10500) << "the dialled call went on";
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 2) << recordings.join(", ").toStdString();
    EXPECT_TRUE(recordings[0].startsWith(u'M') && recordings[1].startsWith(u'O'))
        << recordings.join(", ").toStdString();
}

// The script holds no dial step; the test itself opens the window, chooses the entry and presses
// Dial.
TEST(DialOut, APhoneBookNumberWithDashesIsDialledWithoutThem)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    // The book is in place before the program starts, and so before the window lists its entries.
    WriteAll(f.home.data() + "/PhoneBook.txt", PhoneBookEntry::make("Ann", "555-9876").toRecord());
    const QString script = f.writeScenario("book.scn", "heard folder=heard\n"
                                                       "500 0 answer after=2000\n"
                                                       "500 0 audio file=caller-speech.wav\n"
                                                       "12000 0 hangup\n"
                                                       "20000 quit\n");
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    DialOut& window = f.program->dialOut;
    // Past the steps at 500, so the far end is already set to answer when Dial is pressed.
    f.clock.advance(1000);
    window.Open();
    ASSERT_EQ(window.entries().size(), 1u);
    window.SelectEntry(0);
    EXPECT_EQ(window.txtDialOut, "555-9876");
    window.cmdDial_Click();
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(f.messages.empty()) << f.messages.front().text.toStdString();
    EXPECT_FALSE(window.cmdDialEnabled);
    ASSERT_TRUE(f.runUntilEnded());

    // The far end was called on the digits alone; the records keep the number as
    // the book writes it.
    const std::vector<HeardCall> calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The step's name carries the number the far end was given. It must bear the same time as the
    // dial itself, which ties the bare digits to this call.
    EXPECT_EQ(calls[0].at("number 5559876"), calls[0].at("dialled"));
    EXPECT_GE(calls[0].at("connected"), 0);
    EXPECT_EQ(IniValue(f.settingsText(), "Made", "1"), "555-9876");
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1) << f.journal().join("\n").toStdString();
    EXPECT_TRUE(recordings.front().startsWith(u'O'));
    EXPECT_TRUE(recordings.front().endsWith("~555-9876.wav")) << recordings.front().toStdString();
}
