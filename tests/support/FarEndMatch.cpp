#include "tests/support/FarEndMatch.h"

#include "audio/AudioFileDecoder.h"
#include "audio/SpeechQuality.h"
#include "tests/support/RecordingAudio.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Measured on this pipeline at about 12 dB segmental SNR after alignment; a
// recording of the wrong audio, of silence, or one that drifts because sound is
// lost between buffers scores below 0.
constexpr double kMinSegmentalSnrDb = 5.0;
// One 30 ms TrueSpeech block may be left over when the capture closes; the rest
// is the delay between the far end's hang-up and the program's reset of the
// wave-in device.
constexpr double kMaxDurationErrorMs = 30.0 + 20.0;
// A recording may run on past the hang-up by as long as the reset of the device
// waits for the UI thread: silence, not a fault, but bounded so a capture that is
// never stopped still fails.
constexpr double kMaxOverrunMs = 250.0;

} // namespace

std::vector<std::int16_t> DecodeSource(const QString& path)
{
    ResultOr<std::vector<std::int16_t>> pcm = DecodeToPcm8kMono(path);
    EXPECT_TRUE(pcm) << pcm.error().toStdString();
    return pcm ? std::move(pcm).value() : std::vector<std::int16_t>{};
}

FarEndMatch CompareWithFarEnd(const QString& recording, const std::vector<std::int16_t>& speech,
                              const HeardCall& call)
{
    FarEndMatch m;
    std::vector<std::int16_t> decoded;
    QString why;
    EXPECT_TRUE(DecodeRecordingWithFfmpeg(recording, decoded, &why)) << why.toStdString();
    const qint64 from = std::max(call.at("far audio"), call.at("connected"));
    const qint64 to = call.at("disconnected");
    EXPECT_GE(call.at("connected"), 0);
    EXPECT_GT(to, from);
    std::vector<std::int16_t> sent(
        speech.begin(), speech.begin() + std::min<qint64>(qint64(speech.size()),
                                                          std::max<qint64>(0, to - from) * 8));
    m.lag = AlignSpeech(sent, decoded);
    const speechquality::Figures f = speechquality::measure(sent, decoded, m.lag);
    m.segmentalSnrDb = f.segmentalSnrDb;
    m.snrDb = f.snrDb;
    m.decodedMs = double(decoded.size()) / 8.0;
    // decoded[k] is what the far end sent at from + (k - lag) / 8 ms; the last
    // decoded sample should be the moment it hung up.
    m.durationErrorMs = double(qint64(decoded.size()) - m.lag) / 8.0 - double(to - from);
    std::printf("[ measure  ] %s: %.0f ms decoded, lag %d samples, segSNR %.2f dB, SNR %.2f dB, "
                "duration error %+.1f ms\n",
                qPrintable(recording.section(u'/', -1)), m.decodedMs, m.lag, m.segmentalSnrDb,
                m.snrDb, m.durationErrorMs);
    return m;
}

void ExpectFaithful(const FarEndMatch& m)
{
    EXPECT_GE(m.segmentalSnrDb, kMinSegmentalSnrDb);
    EXPECT_GE(m.durationErrorMs, -kMaxDurationErrorMs) << "speech lost from the recording";
    EXPECT_LE(m.durationErrorMs, kMaxOverrunMs);
}

const HeardCall* CallOnLine(const std::vector<HeardCall>& calls, int line)
{
    for (const HeardCall& c : calls)
        if (c.base.endsWith(QStringLiteral("-line%1").arg(line)))
            return &c;
    return nullptr;
}
