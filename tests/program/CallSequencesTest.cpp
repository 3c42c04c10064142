// Calls that follow one another on a line, and starts that follow one another,
// through the assembled program on the fake clock: what one call leaves behind
// must never cost the next one its recording.
#include "tests/support/FarEndMatch.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/RecordingAudio.h"
#include "tests/support/TestWave.h"

#include "audio/SpeechQuality.h"
#include "telephony/sim/SimLines.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QStringList CallLines(const QStringList& journal)
{
    QStringList out;
    static const QRegularExpression call(QStringLiteral("^Line\\d(Ring|Start|Disconnected)"));
    for (const QString& line : journal)
        if (call.match(line).hasMatch())
            out << line;
    return out;
}

// A greeting of `seconds` of the demonstration's speech, written as the data
// folder's Greeting.wav; its samples.
std::vector<std::int16_t> WriteLongGreeting(const ProgramFixture& f, int seconds)
{
    std::vector<std::int16_t> speech = DecodeSource(DemoFile("caller-speech.wav"));
    speech.resize(std::min<std::size_t>(speech.size(), std::size_t(seconds) * 8000));
    WriteTestWave(f.home.data() + "/Greeting.wav", 8000, 1, speech);
    return speech;
}

void ExpectGreetedThenTone(const HeardCall& call, const std::vector<std::int16_t>& greeting)
{
    ASSERT_GE(call.pcm.size(), greeting.size());
    const int lag = AlignSpeech(greeting, call.pcm);
    EXPECT_EQ(lag, 0);
    EXPECT_GE(speechquality::measure(greeting, call.pcm, lag).segmentalSnrDb, 30.0);
    EXPECT_GE(call.at("heard tone:*"), 0) << "the caller never heard the star tone";
}

} // namespace

TEST(CallSequences, HangUpDuringTheGreetingThenAPickupThenAnAnsweredCallAreAllRecorded)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    const std::vector<std::int16_t> greeting = WriteLongGreeting(f, 20);
    // Call 1 is answered at ring 4 (7000 ms) and hangs up during the 20 s greeting.
    // Call 2 is picked up on an extension right after its first ring, while call
    // 1's greeting would still be playing (until about 27 s). Call 3 is answered
    // after its rings and leaves a message after the greeting and the tone.
    const QString script = f.writeScenario("three.scn", "heard folder=heard\n"
                                                        "1000 0 ring count=10 interval=2000\n"
                                                        "12000 0 hangup\n"
                                                        "14000 0 audio file=caller-speech.wav\n"
                                                        "14000 0 ring count=10 interval=2000\n"
                                                        "14500 0 pickup\n"
                                                        "40000 0 hangup\n"
                                                        "50000 0 ring count=10 interval=2000\n"
                                                        "78000 0 audio file=message.wav\n"
                                                        "90000 0 hangup\n"
                                                        "95000 quit\n");
    ASSERT_TRUE(f.start(script));
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_TRUE(f.messages.empty()) << f.messages.front().text.toStdString();

    EXPECT_EQ(CallLines(f.journal()),
              QStringList({"Line0Ring...", "Line0Disconnected", "Line0Ring...",
                           "Line0Start Recording", "Line0Disconnected", "Line0Ring...",
                           "Line0Start Recording", "Line0Disconnected"}));
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 2) << recordings.join(", ").toStdString();
    ASSERT_TRUE(recordings[0].startsWith(u'A') && recordings[1].startsWith(u'M'))
        << recordings.join(", ").toStdString();

    const auto calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].at("heard tone:*"), -1) << "call 1's tone reached the picked-up call";
    EXPECT_TRUE(calls[1].pcm.empty());
    ExpectGreetedThenTone(calls[2], greeting);
    ExpectFaithful(CompareWithFarEnd(f.recording(recordings[1]),
                                     DecodeSource(DemoFile("caller-speech.wav")), calls[1]));
    ExpectFaithful(CompareWithFarEnd(f.recording(recordings[0]),
                                     DecodeSource(DemoFile("message.wav")), calls[2]));
}

TEST(CallSequences, AToneTheLineRefusesStillRecordsTheMessage)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    WriteLongGreeting(f, 3);
    const QString script =
        f.writeScenario("refused.scn", "heard folder=heard\n"
                                       "fail op=lineGenerateDigits result=-2147483576\n"
                                       "1000 0 ring count=10 interval=2000\n"
                                       "11000 0 audio file=message.wav\n"
                                       "22000 0 hangup\n"
                                       "25000 quit\n");
    ASSERT_TRUE(f.start(script));
    ASSERT_TRUE(f.runUntilEnded());
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1);
    EXPECT_TRUE(recordings.front().startsWith(u'A'));
    const auto calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].at("heard tone:*"), -1);
    ExpectFaithful(CompareWithFarEnd(f.recording(recordings.front()),
                                     DecodeSource(DemoFile("message.wav")), calls[0]));
}

TEST(CallSequences, AModemUnpluggedForOneStartStillRecordsCallsWhenItIsBack)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    const QByteArray pickup = "500 0 audio file=caller-speech.wav\n"
                              "1000 0 ring count=10 interval=2000\n"
                              "3500 0 pickup\n"
                              "15000 0 hangup\n"
                              "18000 quit\n";
    ASSERT_TRUE(f.start(f.writeScenario("first.scn", pickup)));
    ASSERT_TRUE(f.runUntilEnded());
    ASSERT_EQ(f.recordings().size(), 1);

    // No modem at all for one start.
    ASSERT_TRUE(f.start(f.writeScenario("unplugged.scn", "device none\n2000 quit\n")));
    ASSERT_TRUE(f.runUntilEnded());
    const QString ini = f.settingsText();
    EXPECT_EQ(IniValue(ini, "Line0", "Param1"), "2100");
    EXPECT_EQ(IniValue(ini, "Modem", "Line0"), "Simulated voice line 0  [12]");

    // Back again: the next call is picked up and recorded, with no calibration.
    ASSERT_TRUE(f.start(f.writeScenario("back.scn", pickup)));
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_FALSE(f.frontEnd->asked.contains("notice"));
    EXPECT_EQ(f.recordings().size(), 2) << f.recordings().join(", ").toStdString();
    EXPECT_EQ(IniValue(f.settingsText(), "Line0", "Param1"), "2100");
}

TEST(CallSequences, ACallerWhoHangsUpAsTheGreetingEndsLeavesNoMessageAndTheNextCallIsRecorded)
{
    const QByteArray answered = "heard folder=heard\n"
                                "1000 0 ring count=10 interval=2000\n";
    // When the greeting's last check asks for the tone: a run whose caller stays.
    qint64 toneAskedAtMs = -1;
    {
        ProgramFixture f;
        f.writeCalibratedSettings();
        WriteLongGreeting(f, 3);
        ASSERT_TRUE(f.start(f.writeScenario("stays.scn", answered + "20000 0 hangup\n"
                                                                    "24000 quit\n")));
        ASSERT_TRUE(f.runUntilEnded());
        const auto calls = f.heardCalls();
        ASSERT_EQ(calls.size(), 1u);
        ASSERT_GE(calls[0].at("heard tone:*"), 0);
        // Heard steps count from the offer, at 1000 ms; the tone is heard once it has sounded.
        toneAskedAtMs = 1000 + calls[0].at("heard tone:*") - SimLines::kDefaultToneMs;
    }

    // The caller hangs up before that check, once between the last two checks and
    // once so early that the line has gone idle by the moment the greeting's end
    // yields to the events waiting for it.
    for (const int beforeMs : {200, 500}) {
        SCOPED_TRACE(beforeMs);
        ProgramFixture f;
        f.writeCalibratedSettings();
        WriteLongGreeting(f, 3);
        const QString script =
            f.writeScenario("gone.scn", answered + QByteArray::number(toneAskedAtMs - beforeMs) +
                                            " 0 hangup\n"
                                            "30000 0 audio file=caller-speech.wav\n"
                                            "30000 0 ring count=10 interval=2000\n"
                                            "32500 0 pickup\n"
                                            "48000 0 hangup\n"
                                            "52000 quit\n");
        ASSERT_TRUE(f.start(script));
        // A handler that yields runs whatever has fallen due, as the event loop does.
        f.clock.onProcessEvents = [&f] { f.clock.advance(0); };
        ASSERT_TRUE(f.runUntilEnded());
        f.clock.onProcessEvents = nullptr;

        EXPECT_EQ(CallLines(f.journal()),
                  QStringList({"Line0Ring...", "Line0Disconnected", "Line0Ring...",
                               "Line0Start Recording", "Line0Disconnected"}));
        const QStringList recordings = f.recordings();
        ASSERT_EQ(recordings.size(), 1) << recordings.join(", ").toStdString();
        EXPECT_TRUE(recordings.front().startsWith(u'M')) << recordings.front().toStdString();
        const auto calls = f.heardCalls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].at("heard tone:*"), -1);
        ExpectFaithful(CompareWithFarEnd(f.recording(recordings.front()),
                                         DecodeSource(DemoFile("caller-speech.wav")), calls[1]));
    }
}
