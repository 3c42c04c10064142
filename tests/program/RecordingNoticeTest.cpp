// The recording notice as the other party hears it on a simulated line: the
// announcement and the recorder warning tone during a recorded conversation,
// read from the far end's own record of the call.
#include "audio/AudioFileDecoder.h"
#include "audio/NoticeTone.h"
#include "tests/support/CalibratedSettings.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <span>

namespace {

// Every "heard audio:<ms>" step of the call: when it ended, how long it was.
std::vector<std::pair<qint64, int>> HeardAudio(const HeardCall& call)
{
    std::vector<std::pair<qint64, int>> heard;
    for (const auto& [ms, step] : call.steps)
        if (step.startsWith(QLatin1String("heard audio:")))
            heard.emplace_back(ms, step.mid(12).toInt());
    return heard;
}

void WriteSettings(ProgramFixture& f, const QByteArray& notice)
{
    WriteAll(f.home.settingsFile(), CalibratedSettings(f.home, 1) + "[Notice]\n" + notice);
}

} // namespace

TEST(RecordingNotice, APickedUpConversationHearsTheToneAtItsStartAndEveryNSeconds)
{
    ProgramFixture f;
    WriteSettings(f, "Beep=4\n");
    // Ring 2 at 3000 ms, picked up at 3500; the far end hangs up at 20000.
    const QString script = f.writeScenario("pickup.scn", "heard folder=heard\n"
                                                         "500 0 audio file=caller-speech.wav\n"
                                                         "1000 0 ring count=10 interval=2000\n"
                                                         "3500 0 pickup\n"
                                                         "20000 0 hangup\n"
                                                         "26000 quit\n");
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    ASSERT_TRUE(f.runUntilEnded());
    ASSERT_EQ(f.recordings().size(), 1);
    EXPECT_TRUE(f.recordings().front().startsWith(u'M'));
    const auto calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 1u);
    const HeardCall& call = calls.front();
    const qint64 connected = call.at("connected");
    ASSERT_GE(connected, 0);
    const qint64 hangup = call.at("hangup");
    ASSERT_GT(hangup, connected);

    // Each tone whole and on the beat of the first, which starts with the
    // recording; none after the call ended.
    const auto heard = HeardAudio(call);
    ASSERT_GE(heard.size(), 4u);
    const qint64 firstStart = heard.front().first - heard.front().second;
    EXPECT_GE(firstStart, connected);
    EXPECT_LE(firstStart, connected + 100) << "the first tone is late";
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].second, kNoticeToneMs);
        EXPECT_EQ(heard[i].first - heard[i].second, firstStart + qint64(i) * 4000);
        EXPECT_LE(heard[i].first, hangup);
    }
    EXPECT_GT(firstStart + qint64(heard.size()) * 4000 + kNoticeToneMs, hangup)
        << "a tone is missing before the end";

    // What it heard is the tones and nothing else: 1400 Hz at their level.
    ASSERT_EQ(call.pcm.size(), heard.size() * kNoticeToneMs * 8);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const std::span<const std::int16_t> tone(call.pcm.data() + i * 4000, 4000);
        EXPECT_GT(ToneShare(tone, 1400), 0.99);
        const double expected = TonePower(MakeNoticeTone(), 1400);
        EXPECT_NEAR(TonePower(tone, 1400) / expected, 1.0, 0.02);
    }

    // The recording is the far end's side: the tone is not added to it.
    auto recorded = DecodeToPcm8kMono(f.recording(f.recordings().front()));
    ASSERT_TRUE(recorded.ok()) << recorded.error().toStdString();
    ASSERT_GE(recorded.value().size(), 8000u * 10);
    const double tonePower = TonePower(MakeNoticeTone(), 1400);
    for (std::size_t at = 0; at + 4000 <= recorded.value().size(); at += 800)
        ASSERT_LT(TonePower(std::span(recorded.value()).subspan(at, 4000), 1400) / tonePower, 0.01)
            << "at " << at / 8 << " ms";
}

TEST(RecordingNotice, TheAnnouncementIsHeardFirstThenTheTone)
{
    ProgramFixture f;
    // 1.5 s of a 600 Hz "this call is recorded".
    std::vector<std::int16_t> spoken(12000);
    for (std::size_t i = 0; i < spoken.size(); ++i)
        spoken[i] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 600 * double(i) / 8000));
    QDir().mkpath(f.home.data());
    WriteTestWave(f.home.data() + "/Recorded.wav", 8000, 1, spoken);
    WriteSettings(f, "Beep=5\nAnnounce=Recorded.wav\n");
    const QString script = f.writeScenario("pickup.scn", "heard folder=heard\n"
                                                         "1000 0 ring count=10 interval=2000\n"
                                                         "3500 0 pickup\n"
                                                         "14000 0 hangup\n"
                                                         "20000 quit\n");
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    ASSERT_TRUE(f.runUntilEnded());
    const auto calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 1u);
    const HeardCall& call = calls.front();
    const auto heard = HeardAudio(call);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[0].second, 1500);
    // The first tone follows the announcement at once, the next 5 s after it.
    EXPECT_EQ(heard[1].first, heard[0].first + kNoticeToneMs);
    EXPECT_EQ(heard[2].first, heard[1].first + 5000);
    ASSERT_GE(call.pcm.size(), 12000u + 8000u);
    EXPECT_GT(ToneShare(std::span<const std::int16_t>(call.pcm.data(), 12000), 600), 0.99);
    EXPECT_GT(ToneShare(std::span<const std::int16_t>(call.pcm.data() + 12000, 4000), 1400), 0.99);
}

TEST(RecordingNotice, NoneForAMessageNorWhenNothingIsSet)
{
    struct Case {
        const char* name;
        QByteArray notice;
        QByteArray calls;
    };
    const Case cases[] = {
        {"a message the system answered", "Beep=3\n",
         "1000 0 ring count=10 interval=2000\n12000 0 audio file=message.wav\n"
         "20000 0 hangup\n"},
        {"a conversation without a notice set", "Beep=0\nAnnounce=\n",
         "1000 0 ring count=10 interval=2000\n3500 0 pickup\n14000 0 hangup\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture f;
        WriteSettings(f, c.notice);
        const QString script =
            f.writeScenario("call.scn", "heard folder=heard\n" + c.calls + "26000 quit\n");
        ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
        ASSERT_TRUE(f.runUntilEnded());
        ASSERT_EQ(f.recordings().size(), 1);
        const auto calls = f.heardCalls();
        ASSERT_EQ(calls.size(), 1u);
        // A message hears the greeting (the built-in one here), never the
        // notice's tone; a conversation without a notice hears nothing.
        if (c.notice.startsWith("Beep=0")) {
            EXPECT_TRUE(HeardAudio(calls.front()).empty());
        }
        EXPECT_LT(ToneShare(calls.front().pcm, 1400), 0.05);
    }
}

TEST(RecordingNotice, NoToneReachesTheNextCallOnTheLine)
{
    ProgramFixture f;
    WriteSettings(f, "Beep=2\n");
    // A conversation that ends while a tone plays, then a call the system
    // answers with its greeting and takes a message on.
    QDir().mkpath(f.home.data());
    ASSERT_TRUE(QFile::copy(DemoFile("Greeting.wav"), f.home.data() + "/Greeting.wav"));
    const QString script = f.writeScenario("two.scn", "heard folder=heard\n"
                                                      "1000 0 ring count=10 interval=2000\n"
                                                      "3500 0 pickup\n"
                                                      "11300 0 hangup\n"
                                                      "14000 0 ring count=10 interval=2000\n"
                                                      "23000 0 audio file=message.wav\n"
                                                      "32000 0 hangup\n"
                                                      "38000 quit\n");
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    ASSERT_TRUE(f.runUntilEnded());
    const auto calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 2u);
    const auto first = HeardAudio(calls[0]);
    ASSERT_FALSE(first.empty());
    for (const auto& [ms, length] : first)
        EXPECT_LE(ms, calls[0].at("hangup"));
    ASSERT_EQ(f.recordings().size(), 2) << f.recordings().join(" ").toStdString();
    EXPECT_GE(calls[1].at("heard tone:*"), 0);
    // The greeting in one piece and nothing else.
    ASSERT_EQ(HeardAudio(calls[1]).size(), 1u);
    EXPECT_GT(HeardAudio(calls[1]).front().second, 6000);
    EXPECT_LT(ToneShare(calls[1].pcm, 1400), 0.05);
}
