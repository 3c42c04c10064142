// The recording notice on a SIP line, heard by baresip at the other end: the
// program dials out, baresip answers and talks, and its dump of what it heard
// is searched for the recorder warning tone.
#include "app/Program.h"
#include "audio/AudioFileDecoder.h"
#include "audio/NoticeTone.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramOnLines.h"
#include "tests/support/SipFarEnds.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <cmath>
#include <gtest/gtest.h>
#include <span>

namespace {

constexpr double kSpeechHz = 600;
constexpr std::size_t kWindow = 160; // 20 ms

// The 1400 Hz stretches of `pcm` as [start, end) in ms, in 20 ms steps: where
// the tone is most of the sound and at least a tenth of the notice's own power.
std::vector<std::pair<int, int>> ToneRuns(const std::vector<std::int16_t>& pcm)
{
    const std::vector<std::int16_t> notice = MakeNoticeTone();
    const double loud = TonePower(std::span(notice).subspan(1000, kWindow), kNoticeToneHz) / 10;
    std::vector<std::pair<int, int>> runs;
    bool in = false;
    for (std::size_t at = 0; at + kWindow <= pcm.size(); at += kWindow) {
        const auto window = std::span(pcm).subspan(at, kWindow);
        const bool tone =
            ToneShare(window, kNoticeToneHz) > 0.5 && TonePower(window, kNoticeToneHz) > loud;
        const int ms = static_cast<int>(at / 8);
        if (tone && !in)
            runs.emplace_back(ms, ms);
        if (tone)
            runs.back().second = ms + 20;
        in = tone;
    }
    return runs;
}

} // namespace

TEST(SipRecordingNotice, TheFarEndHearsTheToneWhenTheRecordingStartsAndEveryNSeconds)
{
    TempHome home;
    // The person called answers at once and talks (a 600 Hz tone) for 9 s.
    const QString speech = home.root() + "/speech.wav";
    WriteTestWave(speech, 8000, 1, SineTone(9000, kSpeechHz, 6000));
    BaresipPhone phone(home.root() + "/baresip", speech, "5550123");
    ASSERT_TRUE(phone.start()) << phone.output().constData();
    WriteAll(home.settingsFile(),
             "[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=2\nSaveFile=" +
                 home.data().toUtf8() +
                 "/waveFiles/\n[Notice]\nBeep=3\n[Sip]\nListen=127.0.0.1:0\n"
                 "Account0=sip:alice@127.0.0.1:" +
                 QByteArray::number(phone.sipPort()) + "\n");
    ProgramOnLines run(home);
    EXPECT_TRUE(run.program->startup.MainWindowLoad());
    Program& program = *run.program;
    ASSERT_TRUE(program.dialOut.setCombo1(QStringLiteral("0")));
    program.dialOut.setNumber(QStringLiteral("5550123"));
    program.dialOut.cmdDial_Click();
    ASSERT_TRUE(SpinUntil([&] { return !Recordings(home).isEmpty(); }, 20000))
        << JournalLines(home).join("\n").toStdString() << phone.output().constData();
    ASSERT_TRUE(SpinUntil([&] { return phone.heardFiles().size() == 1; }, 5000));
    // The dump is complete once baresip has closed the call.
    ASSERT_TRUE(SpinUntil([&] { return phone.output().contains("terminated"); }, 5000));

    auto heard = DecodeToPcm8kMono(phone.heardFiles().front());
    ASSERT_TRUE(heard.ok()) << heard.error().toStdString();
    const auto runs = ToneRuns(heard.value());
    std::string seen;
    for (const auto& [from, to] : runs)
        seen += std::to_string(from) + "-" + std::to_string(to) + " ";
    // The recording starts a second after the far end answered: 1, 4 and 7 s.
    ASSERT_GE(runs.size(), 2u) << seen;
    ASSERT_LE(runs.size(), 3u) << seen;
    EXPECT_NEAR(runs[0].first, 1000, 300) << seen;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        // The last may be cut short by the far end's hang-up.
        if (i + 1 < runs.size()) {
            EXPECT_NEAR(runs[i].second - runs[i].first, kNoticeToneMs, 60) << seen;
        }
        if (i > 0) {
            EXPECT_NEAR(runs[i].first - runs[i - 1].first, 3000, 80) << seen;
        }
    }
    // At the level it was sent (G.711 keeps it within a few per cent).
    const std::size_t mid = static_cast<std::size_t>(runs[0].first + 100) * 8;
    const std::vector<std::int16_t> notice = MakeNoticeTone();
    const double level = TonePower(std::span(heard.value()).subspan(mid, 2400), kNoticeToneHz) /
                         TonePower(std::span(notice).subspan(800, 2400), kNoticeToneHz);
    EXPECT_NEAR(level, 1.0, 0.2);

    // The recording holds the far end's side: the tone, if at all, only as the
    // line brings it back, never added at full level.
    auto recorded = DecodeToPcm8kMono(home.data() + "/waveFiles/" + Recordings(home).front());
    ASSERT_TRUE(recorded.ok());
    ASSERT_GE(recorded.value().size(), 8000u * 5);
    EXPECT_TRUE(ToneRuns(recorded.value()).empty());
    double loudest = 0;
    for (std::size_t at = 0; at + 4000 <= recorded.value().size(); at += 800)
        loudest = std::max(loudest,
                           TonePower(std::span(recorded.value()).subspan(at, 4000), kNoticeToneHz));
    EXPECT_LT(loudest / TonePower(notice, kNoticeToneHz), 0.01) << "within 20 dB of the tone";
    EXPECT_GT(ToneShare(std::span(recorded.value()).subspan(8000, 8000), kSpeechHz), 0.4);
}
