/*
 * Extracts and decodes the audio of a recording, and finds the time shift between two sample
 * sequences. Decoding walks the RIFF chunks to the data and hands those bytes to libavcodec.
 * Alignment is independent of it and works in two passes: loudness envelopes give a shift to the
 * nearest 10 ms frame, then the samples themselves refine it. The first pass keeps a search over
 * all shifts affordable.
 */
#include "tests/support/RecordingAudio.h"

#include "audio/truespeech/FfmpegTrueSpeechDecoder.h"
#include "tests/support/TempHome.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

bool ReadWaveDataChunk(const QString& path, QByteArray& data, QString* why)
{
    const QByteArray file = ReadAll(path);
    const auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return fail(path + QStringLiteral(": not a RIFF WAVE file"));
    // The first chunk follows the 12-byte RIFF header. A 16-byte "fmt " chunk there moves `at` to
    // 12 + 8 + 16 = 36; a chunk of 5 bytes would take 8 + 5 + 1 = 14.
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const auto size = qFromLittleEndian<std::uint32_t>(file.constData() + at + 4);
        if (id == "data") {
            // A header promising more than the file holds is an error, not a shorter recording;
            // `data` is left as it was.
            if (at + 8 + qsizetype(size) > file.size())
                return fail(path + QStringLiteral(": the data chunk runs past the end"));
            data = file.mid(at + 8, size);
            return true;
        }
        // Chunks are padded to an even length.
        at += 8 + qsizetype(size) + (size & 1);
    }
    return fail(path + QStringLiteral(": no data chunk"));
}

bool DecodeRecordingWithFfmpeg(const QString& path, std::vector<std::int16_t>& pcm, QString* why)
{
    QByteArray data;
    if (!ReadWaveDataChunk(path, data, why))
        return false;
    truespeech::FfmpegTrueSpeechDecoder decoder;
    if (!decoder.isOpen()) {
        if (why)
            *why = QStringLiteral("libavcodec has no TrueSpeech decoder");
        return false;
    }
    // Cleared only now, so a failure before this point leaves the caller's samples alone.
    pcm.clear();
    if (!decoder.decode(reinterpret_cast<const std::uint8_t*>(data.constData()),
                        static_cast<std::size_t>(data.size()), pcm)) {
        if (why)
            *why = path + QStringLiteral(": libavcodec refused the TrueSpeech data");
        return false;
    }
    return true;
}

namespace {

// At 8 kHz.
constexpr int kFrame = 80; // 10 ms

std::vector<double> envelope(const std::vector<std::int16_t>& x)
{
    // A last partial frame is dropped: 250 samples give 3 frames and leave 10 out.
    std::vector<double> e(x.size() / kFrame);
    for (std::size_t f = 0; f < e.size(); ++f) {
        double sum = 0;
        for (int i = 0; i < kFrame; ++i) {
            const double v = x[f * kFrame + static_cast<std::size_t>(i)];
            sum += v * v;
        }
        // Adding 1 keeps digital silence at 0 instead of the logarithm of zero.
        e[f] = std::log10(1.0 + sum / kFrame);
    }
    // With the mean removed, loud against quiet counts negative. Otherwise all values would be
    // positive and the longest overlap would tend to win.
    double mean = 0;
    for (double v : e)
        mean += v;
    mean = e.empty() ? 0 : mean / double(e.size());
    for (double& v : e)
        v -= mean;
    return e;
}

// Silence outside the recording, so the fine search may step past either end.
double sampleAt(const std::vector<std::int16_t>& x, long n)
{
    return n >= 0 && n < long(x.size()) ? x[std::size_t(n)] : 0.0;
}

} // namespace

int AlignSpeech(const std::vector<std::int16_t>& reference, const std::vector<std::int16_t>& test)
{
    const std::vector<double> re = envelope(reference);
    const std::vector<double> te = envelope(test);
    const long rn = long(re.size());
    const long tn = long(te.size());
    long bestFrames = 0;
    double best = -1e300;
    // Goes from one frame of overlap at one end to one at the other. With 100 reference and 300
    // test frames, the quarter rule below needs 25 frames and so leaves lags -75 to 275.
    for (long lag = -rn + 1; lag < tn; ++lag) {
        double acc = 0;
        long overlap = 0;
        for (long n = std::max(0L, -lag); n < rn && n + lag < tn; ++n, ++overlap)
            acc += re[std::size_t(n)] * te[std::size_t(n + lag)];
        // Short overlaps at the far ends would win by chance.
        if (overlap < std::min(rn, tn) / 4)
            continue;
        if (acc > best) {
            best = acc;
            bestFrames = lag;
        }
    }
    // Sample by sample around it, on the loudest two seconds of the overlap.
    const long coarse = bestFrames * kFrame;
    // `from` and `to` bound the reference samples that have a partner in `test` at the coarse lag.
    const long from = std::max(0L, -coarse);
    const long to = std::min(long(reference.size()), long(test.size()) - coarse);
    long start = from;
    double loudest = -1;
    // Two-second windows of 16000 samples, half a second apart. If the overlap is shorter, none
    // fits and the whole overlap is used.
    for (long s = from; s + 16000 <= to; s += 4000) {
        double energy = 0;
        for (long n = s; n < s + 16000; ++n)
            energy += double(reference[std::size_t(n)]) * reference[std::size_t(n)];
        if (energy > loudest) {
            loudest = energy;
            start = s;
        }
    }
    const long end = std::min(to, start + 16000);
    int lag = int(coarse);
    best = -1e300;
    // Two frames either way cover the envelope's coarseness: a coarse lag of 800 tries 640 to 960.
    for (long l = coarse - 2 * kFrame; l <= coarse + 2 * kFrame; ++l) {
        double acc = 0;
        for (long n = start; n < end; ++n)
            acc += double(reference[std::size_t(n)]) * sampleAt(test, n + l);
        if (acc > best) {
            best = acc;
            lag = int(l);
        }
    }
    return lag;
}
