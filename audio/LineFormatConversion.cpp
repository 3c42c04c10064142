#include "audio/LineFormatConversion.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <vector>

bool IsLineFormat(const WaveFileFormat& f)
{
    return f.formatTag == 1 && f.channels == 1 && f.samplesPerSec == 8000 &&
           f.bitsPerSample == 16 && f.blockAlign == 2;
}

std::optional<QByteArray> ConvertToLineFormat(const WaveFileFormat& f, const QByteArray& data)
{
    const std::uint16_t tag = f.formatTag == 0xFFFE ? f.subFormatTag : f.formatTag;
    if ((tag != 1 && tag != 3) || f.channels == 0 || f.channels > 16 || f.samplesPerSec < 1000 ||
        f.samplesPerSec > 384000)
        return std::nullopt;
    const int bytesPerSample = f.bitsPerSample / 8;
    if (f.bitsPerSample % 8 != 0 || bytesPerSample == 0 ||
        f.blockAlign != bytesPerSample * f.channels)
        return std::nullopt;

    AVSampleFormat inFormat = AV_SAMPLE_FMT_NONE;
    QByteArray samples = data.left(data.size() - data.size() % f.blockAlign);
    if (tag == 3) {
        inFormat = bytesPerSample == 4   ? AV_SAMPLE_FMT_FLT
                   : bytesPerSample == 8 ? AV_SAMPLE_FMT_DBL
                                         : AV_SAMPLE_FMT_NONE;
    } else if (bytesPerSample == 1) {
        inFormat = AV_SAMPLE_FMT_U8;
    } else if (bytesPerSample == 2) {
        inFormat = AV_SAMPLE_FMT_S16;
    } else if (bytesPerSample == 4) {
        inFormat = AV_SAMPLE_FMT_S32;
    } else if (bytesPerSample == 3) {
        // libswresample has no packed 24-bit format: widen to 32 bits first.
        QByteArray wide(samples.size() / 3 * 4, '\0');
        for (qsizetype i = 0, o = 0; i + 2 < samples.size(); i += 3, o += 4) {
            wide[o] = 0;
            wide[o + 1] = samples[i];
            wide[o + 2] = samples[i + 1];
            wide[o + 3] = samples[i + 2];
        }
        samples = wide;
        inFormat = AV_SAMPLE_FMT_S32;
    }
    if (inFormat == AV_SAMPLE_FMT_NONE)
        return std::nullopt;
    const int inFrame = av_get_bytes_per_sample(inFormat) * f.channels;
    const int inCount = static_cast<int>(samples.size() / inFrame);

    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, f.channels);
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, 8000, &inLayout, inFormat,
                            static_cast<int>(f.samplesPerSec), 0, nullptr) < 0 ||
        !raw) {
        av_channel_layout_uninit(&inLayout);
        return std::nullopt;
    }
    std::unique_ptr<SwrContext, void (*)(SwrContext*)> swr(raw,
                                                           [](SwrContext* s) { swr_free(&s); });
    av_channel_layout_uninit(&inLayout);
    if (swr_init(swr.get()) < 0)
        return std::nullopt;

    const int outCapacity =
        static_cast<int>(av_rescale_rnd(inCount, 8000, f.samplesPerSec, AV_ROUND_UP) + 256);
    std::vector<std::int16_t> out(static_cast<size_t>(outCapacity));
    const auto* in = reinterpret_cast<const std::uint8_t*>(samples.constData());
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data());
    int produced = swr_convert(swr.get(), &dst, outCapacity, &in, inCount);
    if (produced < 0)
        return std::nullopt;
    // Drain what the resampler's filter still holds.
    dst = reinterpret_cast<std::uint8_t*>(out.data() + produced);
    const int tail = swr_convert(swr.get(), &dst, outCapacity - produced, nullptr, 0);
    if (tail > 0)
        produced += tail;
    return QByteArray(reinterpret_cast<const char*>(out.data()),
                      static_cast<qsizetype>(produced) * 2);
}
