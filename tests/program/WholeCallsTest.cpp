// Whole calls through the assembled program, in process on the fake clock: the
// shipped demonstration, the three kinds of recording checked against what the
// far end said, and calls on two lines at once.
#include "tests/support/FarEndMatch.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/RecordingAudio.h"
#include "tests/support/ToneShare.h"

#include "audio/RecordingPipeline.h"
#include "audio/SpeechQuality.h"
#include "records/RecordLists.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Returns the scenario's text rather than its path, so that a test can put a line of its own in
// front before writing it out with writeScenario.
QByteArray ReadDemoScenario(const char* name)
{
    return ReadAll(DemoFile(name));
}

// The journal from the first offered call on.
QStringList CallLines(const QStringList& journal)
{
    QStringList out;
    bool started = false;
    for (const QString& line : journal) {
        // The flag stays set once a line ends in "Ring...", so that line and everything after it
        // are kept, whatever they end in. A journal without such a line gives an empty list, which
        // fails the comparison in the test below instead of passing unnoticed.
        started = started || line.endsWith(QStringLiteral("Ring..."));
        if (started)
            out << line;
    }
    return out;
}

} // namespace

TEST(WholeCalls, ShippedDemonstrationRecordsThePickedUpCallAndTheMessage)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    ASSERT_TRUE(QFile::copy(DemoFile("Greeting.wav"), f.home.data() + "/Greeting.wav"));
    // The tests here that read heardCalls() all have this `heard folder=` line at the head of
    // their scenario; the rest of the demonstration runs as shipped.
    const QString script =
        f.writeScenario("demo.scn", "heard folder=heard\n" + ReadDemoScenario("demo.scn"));
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_TRUE(f.messages.empty());

    // Compared as a whole list, so an extra line fails as much as a missing one. The greeting line
    // may stand in the second call only: the call picked up on the extension gets none.
    EXPECT_EQ(CallLines(f.journal()),
              QStringList({"Line0Ring...", "CallerID:5550123", "Line0Start Recording",
                           "Line0Disconnected", "Line0Ring...", "CallerID:5550188",
                           "Greeting on line 0: Greeting.wav (for every caller)",
                           "Line0Start Recording", "Line0Disconnected"}));
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 2) << recordings.join(", ").toStdString();
    // Found by the first letter of the name, so the order of the listing does not matter. value(0)
    // gives an empty string when nothing matches, which the two assertions below catch.
    const QString picked = recordings.filter(QRegularExpression("^M")).value(0);
    const QString answered = recordings.filter(QRegularExpression("^A")).value(0);
    ASSERT_FALSE(picked.isEmpty());
    ASSERT_FALSE(answered.isEmpty());
    // The two kinds go to different lists: the picked-up call is entry 0 under Data, while the
    // message is entry 0 under DataUnread because nobody has heard it yet.
    EXPECT_EQ(IniValue(f.settingsText(), "Data", "0"), picked);
    EXPECT_EQ(IniValue(f.settingsText(), "DataUnread", "0"), answered);
    EXPECT_TRUE(FilesEndingWith(f.home, ".name").isEmpty()) << "a capture left for recovery";

    const auto calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 2u);
    const FarEndMatch m = CompareWithFarEnd(f.recording(picked),
                                            DecodeSource(DemoFile("caller-speech.wav")), calls[0]);
    ExpectFaithful(m);
    // Checks the length as well as the likeness: a recording that decodes to 28 s or less fails.
    EXPECT_GT(m.decodedMs, 28000);
    ExpectFaithful(
        CompareWithFarEnd(f.recording(answered), DecodeSource(DemoFile("message.wav")), calls[1]));
}

// The README's windowed path: calibration, an ordinary start, Setup with the rings
// chosen, then the demonstration, which must reach the answering machine.
TEST(WholeCalls, ShippedCalibrationLearnsTheCadenceAndEndsTheProgram)
{
    ProgramFixture f;
    // Written by hand, not with writeCalibratedSettings as in the other tests, because this run
    // has to fill in the line's Param values itself.
    WriteAll(f.home.settingsFile(),
             "[Config]\nLanguage=0\nLine0=1\nSaveFile=" + f.home.data().toUtf8() + "/waveFiles/\n");
    ASSERT_TRUE(f.start(DemoFile("calibrate.scn")));
    ASSERT_TRUE(f.runUntilEnded(60000));
    // Equality with the whole list fixes the order of the steps and rules out any further one.
    EXPECT_EQ(f.frontEnd->asked, QStringList({"notice", "calibrated", "exit", "ended"}));
    const QString ini = f.settingsText();
    EXPECT_EQ(IniValue(ini, "Config", "Line"), "1");
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(IniValue(ini, "Line0", QStringLiteral("Param%1").arg(k)), "2100") << k;
    EXPECT_EQ(IniValue(ini, "Line0", "Param6"), "2150");
    // Ring 7 comes at 13000 ms; the message shows 2 s, then Timer6 presses Exit.
    EXPECT_EQ(f.clock.nowMs(), 13000 + 2000 + 1000);
    EXPECT_EQ(f.journal().filter("Ring cadence learnt on line 0: choose the rings").size(), 1);

    // The shipped scenarios and an ordinary start run on the same line: switching
    // between them keeps what the line learnt.
    f.stop();
    ASSERT_TRUE(f.start());
    // A reference into the program just started, so it is used only up to the stop() below.
    SetupDialog& setup = f.program->setupModel;
    setup.Form_Load();
    EXPECT_TRUE(setup.fields().txtRingsEnabled) << "a calibrated line lets the rings be chosen";
    setup.fields().txtRings = QStringLiteral("4");
    ASSERT_EQ(setup.cmdSave_Click(), SetupDialog::SaveStatus::Saved);
    f.stop();
    // Param1 is checked here, after Setup has saved, and again after the demonstration, so a
    // failure shows which of the two lost the learnt value.
    EXPECT_EQ(IniValue(f.settingsText(), "Line0", "Param1"), "2100");
    ASSERT_TRUE(f.start(DemoFile("demo.scn")));
    ASSERT_TRUE(f.runUntilEnded());
    // Copied while the program is still running, since the lists are the program's; the copy is
    // what gets checked after stop().
    const QStringList unheard = f.program->recording->lists.lstUnread();
    f.stop();
    EXPECT_EQ(IniValue(f.settingsText(), "Line0", "Param1"), "2100");
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 2) << recordings.join(u' ').toStdString();
    EXPECT_EQ(recordings.filter(QRegularExpression("^M.*5550123")).size(), 1);
    ASSERT_EQ(unheard.size(), 1);
    EXPECT_TRUE(unheard.front().startsWith(u'A') && unheard.front().contains("5550188"))
        << unheard.front().toStdString();
}

TEST(WholeCalls, PickedUpCallIsRecordedAsTheFarEndSpoke)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    // Ring 2 at 3000 ms, picked up at 3500: answered about 5100, then 20 s of speech.
    const QString script = f.writeScenario("pickup.scn", "heard folder=heard\n"
                                                         "500 0 audio file=caller-speech.wav\n"
                                                         "1000 0 ring count=10 interval=2000\n"
                                                         "3500 0 pickup\n"
                                                         "25100 0 hangup\n"
                                                         "29000 quit\n");
    ASSERT_TRUE(f.start(script));
    ASSERT_TRUE(f.runUntilEnded());
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1);
    EXPECT_TRUE(recordings.front().startsWith(u'M'));
    const auto calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls.front().pcm.empty()) << "the system sends nothing into a picked-up call";
    const FarEndMatch m = CompareWithFarEnd(f.recording(recordings.front()),
                                            DecodeSource(DemoFile("caller-speech.wav")), calls[0]);
    ExpectFaithful(m);
    // From the answer at about 5100 to the hangup at 25100 the caller speaks for 20000 ms, so less
    // than about a second of it may be missing.
    EXPECT_GT(m.decodedMs, 19000);
}

TEST(WholeCalls, AnsweredCallHearsTheGreetingAndTheToneThenLeavesAMessage)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    ASSERT_TRUE(QFile::copy(DemoFile("Greeting.wav"), f.home.data() + "/Greeting.wav"));
    // Ring 4 at 7000 ms answers; 6.4 s of greeting and the tone end near 13.8 s.
    const QString script = f.writeScenario("answer.scn", "heard folder=heard\n"
                                                         "1000 0 ring count=10 interval=2000\n"
                                                         "15000 0 audio file=message.wav\n"
                                                         "24000 0 hangup\n"
                                                         "28000 quit\n");
    ASSERT_TRUE(f.start(script));
    ASSERT_TRUE(f.runUntilEnded());
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1);
    EXPECT_TRUE(recordings.front().startsWith(u'A'));
    EXPECT_EQ(IniValue(f.settingsText(), "DataUnread", "0"), recordings.front());

    const auto calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 1u);
    const HeardCall& call = calls.front();
    // -1 means the event never took place. Ring 5 would come at 1000 + 4 * 2000 = 9000 ms, so with
    // the next check the answer falls after ring 4 at 7000 ms and before that.
    EXPECT_EQ(call.at("ring 5"), -1);
    EXPECT_GE(call.at("answer"), call.at("ring 4"));
    // What the caller heard: the whole greeting, then the star tone.
    const std::vector<std::int16_t> greeting = DecodeSource(DemoFile("Greeting.wav"));
    // 200 * 8 is 1600 samples, 200 ms at 8 samples a millisecond. Besides asking for room for the
    // tone after the greeting, this keeps the `tail` range below within the buffer.
    ASSERT_GE(call.pcm.size(), greeting.size() + 200 * 8);
    // A lag of 0 means the greeting begins with the first sample sent to the caller, with neither
    // silence before it nor a clipped start.
    const int lag = AlignSpeech(greeting, call.pcm);
    EXPECT_EQ(lag, 0);
    EXPECT_GE(speechquality::measure(greeting, call.pcm, lag).segmentalSnrDb, 30.0);
    const qint64 tone = call.at("heard tone:*");
    ASSERT_GE(tone, 0) << "the caller never heard the star tone";
    // The last piece of audio must come before the tone, so that the tone marks the end of the
    // greeting.
    EXPECT_LT(call.lastStartingWith("heard audio:"), tone);
    // Takes the last 200 ms of all that was sent, which is the tone only if nothing follows it.
    const std::vector<std::int16_t> tail(call.pcm.end() - 200 * 8, call.pcm.end());
    // The star key is 941 Hz with 1209 Hz. 697 and 1477 Hz, the pair of key 3, serve as a control:
    // noise spread over the band would raise their shares too.
    const std::vector<double> shares = ToneShares(tail, {941, 1209, 697, 1477});
    EXPECT_GE(shares[0] + shares[1], 0.8) << "the tone is not the star key's";
    EXPECT_LT(shares[2] + shares[3], 0.05);

    ExpectFaithful(CompareWithFarEnd(f.recording(recordings.front()),
                                     DecodeSource(DemoFile("message.wav")), call));
}

TEST(WholeCalls, TwoLinesRecordAtOnceEachItsOwnCaller)
{
    ProgramFixture f;
    f.writeCalibratedSettings(2);
    const QString script =
        f.writeScenario("two.scn", "heard folder=heard\n"
                                   "device 0 name=\"Simulated voice line 0\" modes=12\n"
                                   "device 1 name=\"Simulated voice line 1\" modes=12\n"
                                   "500 0 audio file=caller-speech.wav\n"
                                   "500 1 audio file=message.wav\n"
                                   "1000 0 ring count=10 interval=2000\n"
                                   "1700 1 ring count=10 interval=2000\n"
                                   "3500 0 pickup\n"
                                   "4200 1 pickup\n"
                                   "14000 1 hangup\n"
                                   "16000 0 hangup\n"
                                   "20000 quit\n");
    ASSERT_TRUE(f.start(script));
    ASSERT_TRUE(f.runUntilEnded());
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 2) << recordings.join(", ").toStdString();
    const auto calls = f.heardCalls();
    // Looked up by line, so the test does not depend on the order in which the two calls are
    // listed.
    const HeardCall* call0 = CallOnLine(calls, 0);
    const HeardCall* call1 = CallOnLine(calls, 1);
    ASSERT_TRUE(call0 && call1);
    // Which recording is whose is told by what it holds: each matches its own
    // caller and not the other.
    const auto pcm0 = DecodeSource(DemoFile("caller-speech.wav"));
    const auto pcm1 = DecodeSource(DemoFile("message.wav"));
    const FarEndMatch a0 = CompareWithFarEnd(f.recording(recordings[0]), pcm0, *call0);
    const FarEndMatch a1 = CompareWithFarEnd(f.recording(recordings[0]), pcm1, *call1);
    // The better match decides the owner of recordings[0]; the other recording is then compared
    // with the other caller only. If both files held the same caller, that second comparison would
    // fail.
    const bool firstIsLine0 = a0.segmentalSnrDb > a1.segmentalSnrDb;
    const FarEndMatch own0 =
        firstIsLine0 ? a0 : CompareWithFarEnd(f.recording(recordings[1]), pcm0, *call0);
    const FarEndMatch own1 =
        firstIsLine0 ? CompareWithFarEnd(f.recording(recordings[1]), pcm1, *call1) : a1;
    ExpectFaithful(own0);
    ExpectFaithful(own1);
    EXPECT_LT((firstIsLine0 ? a1 : a0).segmentalSnrDb, 1.0) << "a recording holds both callers";
}
