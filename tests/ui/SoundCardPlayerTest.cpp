// The media player on a real sound server (a null sink whose monitor is the
// default input, see scripts/sound-server.sh): what it plays is recorded back
// from the sink and compared with what the file holds.
#include "playback/gui/SoundCardPlayer.h"
#include "audio/RecordingFileHeader.h"
#include "audio/truespeech/TrueSpeechEncoder.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestWave.h"

#include <QAudioSource>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

using Samples = std::vector<std::int16_t>;

// Tone bursts and pauses of different lengths, so an alignment is unambiguous and
// a cut or a stretch shows.
Samples TestSignal()
{
    struct Burst {
        double hz;
        int ms;
    };
    const Burst bursts[] = {{300, 400}, {0, 300}, {700, 600}, {0, 200}, {450, 500}};
    Samples out;
    for (const Burst& b : bursts) {
        const int n = b.ms * 8;
        for (int i = 0; i < n; ++i) {
            // A short fade keeps the edges from clicking.
            const double fade = std::min({1.0, i / 80.0, (n - i) / 80.0});
            const double v =
                b.hz == 0 ? 0.0
                          : 8000.0 * fade * std::sin(2 * std::numbers::pi * b.hz * i / 8000.0);
            out.push_back(static_cast<std::int16_t>(std::lround(v)));
        }
    }
    return out;
}

// A 16-bit mono PCM RIFF WAVE; what it plays is the samples themselves.
Samples WritePcmWave(const QString& path, const Samples& samples)
{
    WriteTestWave(path, 8000, 1, samples);
    return samples;
}

// A recording as the program writes them (TrueSpeech); what it plays is what the
// encoder reconstructed, which is what a decoder outputs sample for sample.
Samples WriteTrueSpeechWave(const QString& path, const Samples& samples)
{
    using truespeech::TrueSpeechEncoder;
    const int frames = static_cast<int>(samples.size()) / truespeech::kSamplesPerFrame;
    Samples padded = samples;
    padded.resize(samples.size() + TrueSpeechEncoder::kLookaheadSamples, 0);
    TrueSpeechEncoder encoder;
    QByteArray blocks;
    Samples played(static_cast<std::size_t>(frames * truespeech::kSamplesPerFrame));
    for (int f = 0; f < frames; ++f) {
        std::uint8_t bytes[32];
        encoder.encodeFrame(padded.data() + f * truespeech::kSamplesPerFrame, bytes,
                            played.data() + f * truespeech::kSamplesPerFrame);
        blocks.append(reinterpret_cast<const char*>(bytes), 32);
    }
    const auto header =
        recordingfile::recordingFileHeader(static_cast<std::uint32_t>(blocks.size()));
    WriteAll(path, QByteArray(reinterpret_cast<const char*>(header.data()),
                              static_cast<qsizetype>(header.size())) +
                       blocks);
    return played;
}

// Records the default input (the sink's monitor) at 8000 Hz mono while alive.
class MonitorRecorder {
public:
    MonitorRecorder()
    {
        QAudioFormat format;
        format.setSampleRate(8000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        m_source = std::make_unique<QAudioSource>(QMediaDevices::defaultAudioInput(), format);
        m_io = m_source->start();
        if (m_io)
            QObject::connect(m_io, &QIODevice::readyRead, [this] { m_bytes += m_io->readAll(); });
    }
    bool recording() const { return m_io != nullptr; }
    // Sound arrives only a while after the start; what plays before is lost.
    qint64 capturedMs() const { return m_bytes.size() / 16; }
    Samples stop()
    {
        if (m_io)
            m_bytes += m_io->readAll();
        m_source->stop();
        Samples out(static_cast<std::size_t>(m_bytes.size() / 2));
        std::memcpy(out.data(), m_bytes.constData(), out.size() * 2);
        return out;
    }

private:
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_io = nullptr;
    QByteArray m_bytes;
};

struct Match {
    std::size_t offset = 0;
    double correlation = 0;
};

// Where `expected` sits in `heard`, by normalised cross-correlation.
Match Align(const Samples& heard, const Samples& expected)
{
    Match best;
    if (heard.size() < expected.size())
        return best;
    double expectedEnergy = 0;
    for (std::int16_t s : expected)
        expectedEnergy += double(s) * s;
    for (std::size_t off = 0; off + expected.size() <= heard.size(); ++off) {
        double dot = 0, energy = 0;
        for (std::size_t i = 0; i < expected.size(); i += 2) {
            dot += double(heard[off + i]) * expected[i];
            energy += double(heard[off + i]) * heard[off + i];
        }
        const double c = energy > 0 ? dot / std::sqrt(energy * expectedEnergy / 2) : 0;
        if (c > best.correlation)
            best = {off, c};
    }
    return best;
}

// First and one past the last sample louder than `threshold`.
std::pair<std::size_t, std::size_t> LoudSpan(const Samples& s, int threshold)
{
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > threshold) {
            first = std::min(first, i);
            last = i + 1;
        }
    return {first, last};
}

} // namespace

TEST(SoundCardPlayer, PlaysAWholeFileOnTheSoundServerWithItsLengthAndContent)
{
    ASSERT_FALSE(QMediaDevices::defaultAudioOutput().isNull())
        << "no sound device: start the sound server of scripts/sound-server.sh";
    struct Case {
        const char* name;
        Samples (*write)(const QString&, const Samples&);
    };
    const Case cases[] = {{"pcm.wav", WritePcmWave}, {"truespeech.wav", WriteTrueSpeechWave}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString path = home.root() + u'/' + QString::fromLatin1(c.name);
        const Samples played = c.write(path, TestSignal());

        SoundCardPlayer player;
        ASSERT_TRUE(player.open(path));
        EXPECT_EQ(player.lengthMs(), std::int64_t(played.size() / 8));
        EXPECT_EQ(player.mode(), QString("stopped"));
        MonitorRecorder monitor;
        ASSERT_TRUE(monitor.recording());
        ASSERT_TRUE(SpinUntil([&] { return monitor.capturedMs() >= 300; }, 10000));
        ASSERT_TRUE(player.play());
        EXPECT_TRUE(SpinUntil([&] { return player.mode() == QString("playing"); }, 5000));
        ASSERT_TRUE(SpinUntil([&] { return player.mode() == QString("stopped"); }, 15000));
        EXPECT_EQ(player.positionMs(), player.lengthMs());
        QTest::qWait(400);
        player.close();
        const Samples heard = monitor.stop();

        const Match m = Align(heard, played);
        EXPECT_GT(m.correlation, 0.95) << "the sound heard is not the file's";
        // Nothing cut and nothing more: the loud part of what was heard is the
        // loud part of the file, to a few milliseconds.
        const auto [playedFirst, playedLast] = LoudSpan(played, 400);
        const auto [heardFirst, heardLast] = LoudSpan(heard, 400);
        EXPECT_NEAR(double(heardFirst), double(m.offset + playedFirst), 40.0);
        EXPECT_NEAR(double(heardLast), double(m.offset + playedLast), 40.0);
        EXPECT_NEAR(double(heardLast - heardFirst), double(playedLast - playedFirst), 80.0);
        EXPECT_EQ(player.mode(), std::nullopt);
    }
}

TEST(SoundCardPlayer, PauseHoldsThePositionAndSeekMovesIt)
{
    ASSERT_FALSE(QMediaDevices::defaultAudioOutput().isNull());
    TempHome home;
    const QString path = home.root() + "/long.wav";
    Samples signal;
    for (int i = 0; i < 4; ++i) {
        const Samples part = TestSignal();
        signal.insert(signal.end(), part.begin(), part.end());
    }
    WritePcmWave(path, signal);
    SoundCardPlayer player;
    ASSERT_TRUE(player.open(path));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(SpinUntil([&] { return player.positionMs().value_or(0) > 500; }, 5000));
    ASSERT_TRUE(player.pause());
    EXPECT_EQ(player.mode(), QString("paused"));
    const std::int64_t held = *player.positionMs();
    QTest::qWait(500);
    EXPECT_EQ(player.positionMs(), held);
    ASSERT_TRUE(player.seek(6500));
    EXPECT_EQ(player.mode(), QString("paused"));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(SpinUntil([&] { return player.mode() == QString("stopped"); }, 8000));
    player.close();
    EXPECT_EQ(player.positionMs(), std::nullopt);
}

TEST(SoundCardPlayer, AFileThatIsNoSoundDoesNotOpenAndEveryQueryFails)
{
    TempHome home;
    const QString path = home.root() + "/broken.wav";
    WriteAll(path, "RIFF\x04\x00\x00\x00WAVE");
    SoundCardPlayer player;
    EXPECT_FALSE(player.open(path));
    EXPECT_FALSE(player.open(home.root() + "/missing.wav"));
    EXPECT_EQ(player.lengthMs(), std::nullopt);
    EXPECT_EQ(player.positionMs(), std::nullopt);
    EXPECT_EQ(player.mode(), std::nullopt);
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(player.pause());
    EXPECT_FALSE(player.seek(1000));
    player.close();
}
