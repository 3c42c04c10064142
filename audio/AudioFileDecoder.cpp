/*
 * Turns audio files and raw PCM into samples of the line format with FFmpeg. A file is read packet
 * by packet, decoded into frames and passed to a resampler that is opened from the first frame's
 * own format. Raw PCM needs no decoder: it goes straight to the same kind of resampler, or is
 * copied when it already matches. At the end of a file the decoder is drained before the
 * resampler, because its last frames still have to pass through it. FFmpeg's negative codes travel
 * up to the two public functions, which turn them into text.
 */
#include "audio/AudioFileDecoder.h"

#include <QFile>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

QString AvErrorText(int rc)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// Owns everything one conversion to the line format needs.
struct LineResampler {
    SwrContext* swr = nullptr;
    ~LineResampler() { swr_free(&swr); }

    // The layout arrives as a shallow copy: the caller still owns it and uninitialises it after
    // the call.
    int open(AVChannelLayout inLayout, AVSampleFormat inFormat, int inRateHz)
    {
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        int rc = swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, kLineSampleRateHz, &inLayout,
                                     inFormat, inRateHz, 0, nullptr);
        if (rc >= 0)
            rc = swr_init(swr);
        return rc;
    }

    // Appends the converted frames; a null input drains what the resampler holds.
    int convert(const uint8_t* const* in, int inFrames, std::vector<std::int16_t>& out)
    {
        // An upper bound that includes samples still buffered inside, so it also sizes the final
        // drain, where inFrames is 0.
        const int room = swr_get_out_samples(swr, inFrames);
        if (room < 0)
            return room;
        const std::size_t old = out.size();
        out.resize(old + static_cast<std::size_t>(room));
        auto* dst = reinterpret_cast<uint8_t*>(out.data() + old);
        const int made = swr_convert(swr, &dst, room, const_cast<const uint8_t**>(in), inFrames);
        // Cuts the vector back to what was really made: with 800 samples before, room for 96 and
        // 80 made, it ends at 880. After an error it returns to its old size.
        out.resize(old + static_cast<std::size_t>(std::max(made, 0)));
        return made;
    }
};

// Owns the FFmpeg objects of one file, so each early return frees them. The free functions accept
// null pointers, which covers a session that was only partly set up.
struct DecodeSession {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    LineResampler resampler;
    bool resamplerOpen = false;

    ~DecodeSession()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Takes frames until the decoder wants more input (EAGAIN) or is fully drained (EOF); both
    // count as success. One packet may give no frame or several.
    int takeFrames(std::vector<std::int16_t>& out)
    {
        for (;;) {
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return 0;
            if (rc < 0)
                return rc;
            if (!resamplerOpen) {
                // Some WAVE files carry a channel count without a layout.
                AVChannelLayout layout;
                if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                    av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
                else
                    av_channel_layout_copy(&layout, &frame->ch_layout);
                rc = resampler.open(layout, static_cast<AVSampleFormat>(frame->format),
                                    frame->sample_rate);
                // The resampler has its own copy by now, so the layout is released whether or not
                // the open succeeded.
                av_channel_layout_uninit(&layout);
                if (rc < 0)
                    return rc;
                resamplerOpen = true;
            }
            rc = resampler.convert(frame->extended_data, frame->nb_samples, out);
            av_frame_unref(frame);
            if (rc < 0)
                return rc;
        }
    }
};

} // namespace

ResultOr<std::vector<std::int16_t>> DecodeToPcm8kMono(const QString& path)
{
    auto fail = [&](const QString& why) -> ResultOr<std::vector<std::int16_t>> {
        return Result::failure(path + QStringLiteral(": ") + why);
    };

    DecodeSession s;
    int rc = avformat_open_input(&s.format, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (rc < 0)
        return fail(AvErrorText(rc));
    rc = avformat_find_stream_info(s.format, nullptr);
    if (rc < 0)
        return fail(AvErrorText(rc));
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder)
        return fail(QStringLiteral("no audio stream that can be decoded"));
    s.codec = avcodec_alloc_context3(decoder);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.codec || !s.packet || !s.frame)
        return fail(QStringLiteral("out of memory"));
    rc = avcodec_parameters_to_context(s.codec, s.format->streams[stream]->codecpar);
    if (rc >= 0)
        rc = avcodec_open2(s.codec, decoder, nullptr);
    if (rc < 0)
        return fail(AvErrorText(rc));

    std::vector<std::int16_t> out;
    while ((rc = av_read_frame(s.format, s.packet)) >= 0) {
        // For a packet of another stream rc keeps the successful read's value, so the check below
        // lets it pass.
        if (s.packet->stream_index == stream)
            rc = avcodec_send_packet(s.codec, s.packet);
        av_packet_unref(s.packet);
        if (rc < 0 && rc != AVERROR(EAGAIN))
            return fail(AvErrorText(rc));
        // Emptying the decoder after each packet makes room for the next one.
        rc = s.takeFrames(out);
        if (rc < 0)
            return fail(AvErrorText(rc));
    }
    // The loop stops on any negative code, but only end of file means the whole file was read. A
    // read error partway fails the call instead of returning a shortened recording.
    if (rc != AVERROR_EOF)
        return fail(AvErrorText(rc));
    // A null packet switches the decoder to draining, so the frames it held back come out.
    avcodec_send_packet(s.codec, nullptr);
    rc = s.takeFrames(out);
    // If no frame was ever decoded there is no resampler to drain, and the result is an empty
    // vector.
    if (rc >= 0 && s.resamplerOpen)
        rc = s.resampler.convert(nullptr, 0, out);
    if (rc < 0)
        return fail(AvErrorText(rc));
    return out;
}

// Each call opens and drains its own resampler, so no filter state carries over to the next call.
Result ConvertPcmTo8kMono(const char* data, std::size_t byteCount, int sampleRateHz, int channels,
                          int bitsPerSample, std::vector<std::int16_t>* samples)
{
    auto fail = [](const QString& why) { return Result::failure(why); };
    if (!samples || (!data && byteCount > 0))
        return fail(QStringLiteral("no buffer"));
    if ((bitsPerSample != 8 && bitsPerSample != 16) || channels < 1 || channels > 8 ||
        sampleRateHz < 1 || sampleRateHz > 384000)
        return fail(QStringLiteral("unsupported PCM format: %1 Hz, %2 channels, %3 bits")
                        .arg(sampleRateHz)
                        .arg(channels)
                        .arg(bitsPerSample));
    // The checks above keep this between 1 and 16, so the division cannot be by zero. Two 16-bit
    // channels make 4 bytes; 10 bytes then give 2 frames and the last 2 bytes are dropped.
    const std::size_t frameBytes = static_cast<std::size_t>(channels * bitsPerSample / 8);
    const std::size_t frames = byteCount / frameBytes;
    // Null data is accepted only with a zero count, so it ends here before the pointer is used.
    if (frames == 0)
        return {};
    if (sampleRateHz == kLineSampleRateHz && channels == 1 && bitsPerSample == 16) {
        const std::size_t old = samples->size();
        samples->resize(old + frames);
        std::memcpy(samples->data() + old, data, frames * 2);
        return {};
    }
    LineResampler r;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    int rc =
        r.open(layout, bitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16, sampleRateHz);
    av_channel_layout_uninit(&layout);
    // Interleaved samples lie in a single plane, so one pointer serves for all channels.
    const auto* in = reinterpret_cast<const uint8_t*>(data);
    if (rc >= 0)
        rc = r.convert(&in, static_cast<int>(frames), *samples);
    // Fetches the tail the resampler still holds, which would otherwise be missing from the end.
    if (rc >= 0)
        rc = r.convert(nullptr, 0, *samples);
    if (rc < 0)
        return fail(AvErrorText(rc));
    return {};
}
