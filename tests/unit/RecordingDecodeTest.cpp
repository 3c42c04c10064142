/*
 * Feeds a 440 Hz tone through the capture pipeline in six buffers, lets the writer save it after
 * the stop, and gives FFmpeg the bytes behind the 90-byte header. The decoded length and energy
 * then show whether sound was lost on the way.
 */
#include "audio/TrueSpeechCaptureConversion.h"
#include "audio/truespeech/FfmpegTrueSpeechDecoder.h"
#include "tests/unit/RecordingTestFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A recording made through capture, our encoder and the writer decodes with
// FFmpeg's own TrueSpeech decoder to as many samples as were captured, within
// what the stream still holds back at the end.
TEST(RecordingDecode, FfmpegDecodesTheWholeCapture)
{
    RecordingFixture f;
    truespeechconversion::FindTrueSpeechDriver();
    // The old pipeline is destroyed first; a plain assignment would build the new one while the
    // old one still existed.
    f.pipeline.reset();
    f.pipeline = InstallRecording(f.core, std::make_unique<TrueSpeechCaptureConversion>());
    f.start(0, "M", "~123");
    const int buffers = 6;
    for (int i = 0; i < buffers; ++i) {
        WaveHeader* h = nullptr;
        auto& dev = f.audio.devices.at(f.device(0));
        ASSERT_FALSE(dev.queue.empty());
        h = dev.queue.front();
        for (std::uint32_t s = 0; s < 10000; ++s) {
            // Time runs on across buffers: buffer 1 starts at 10000 / 8000 = 1.25 s, so the tone
            // has no jump at a seam.
            const double t = (i * 10000 + s) / 8000.0;
            const auto v = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440 * t));
            h->data[2 * s] = static_cast<char>(v & 0xFF);
            h->data[2 * s + 1] = static_cast<char>((v >> 8) & 0xFF);
        }
        dev.queue.pop_front();
        h->bytesRecorded = 20000;
        dev.callback(f.device(0), wave::WIM_DATA, h);
        f.clock.advance(1);
    }
    f.stop(0);
    f.clock.advance(3000);
    const QByteArray file = ReadAll(f.savePath("M2001-09-06~10-00-00~123.wav"));
    ASSERT_GT(file.size(), 90) << f.events().join('\n').toStdString();
    EXPECT_TRUE(f.messages.empty());
    truespeech::FfmpegTrueSpeechDecoder decoder;
    ASSERT_TRUE(decoder.isOpen());
    std::vector<std::int16_t> samples;
    ASSERT_TRUE(decoder.decode(reinterpret_cast<const std::uint8_t*>(file.constData()) + 90,
                               file.size() - 90, samples));
    const int captured = buffers * 10000;
    EXPECT_LE(static_cast<int>(samples.size()), captured);
    // 60000 samples are 250 blocks of 240; up to two blocks may be missing, so 59520 still passes.
    EXPECT_GE(static_cast<int>(samples.size()), captured - 2 * 240) << "audio lost between buffers";
    double energy = 0;
    for (auto s : samples)
        energy += double(s) * s;
    // A sine of amplitude 6000 has a mean square of 6000 x 6000 / 2 = 18 million; silence would
    // give 0.
    EXPECT_GT(energy / samples.size(), 1e5) << "the tone is there";
}

} // namespace
