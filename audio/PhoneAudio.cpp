/*
 * Turns the line's 8 kHz samples into an MP3 held in memory, using FFmpeg for each stage. A
 * recording is decoded to PCM, resampled to 16 kHz, cut into frames, encoded, and muxed into a
 * byte array through custom I/O callbacks. `EncodeSession` owns all FFmpeg objects of one
 * encoding, so a step that fails can simply return. Saving builds on the same path and writes the
 * target after the whole MP3 exists. The file name helper stands apart and only works on text.
 */
#include "audio/PhoneAudio.h"

#include "audio/AudioFileDecoder.h"
#include "base/AtomicFile.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

QString AvText(int rc)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// The muxer writes into memory; it seeks back once, to complete the frame index
// at the head of the file, so the buffer is seekable too.
struct MemoryOutput {
    QByteArray bytes;
    qsizetype position = 0;

    // FFmpeg 5 declares the data writable, FFmpeg 6 const.
    static int write(void* opaque, uint8_t* data, int size)
    {
        auto* self = static_cast<MemoryOutput*>(opaque);
        // After a seek back the data lands on bytes already there, and the array grows only if the
        // end passes its size: 10 bytes written at position 4 of 100 leave the size at 100.
        const qsizetype end = self->position + size;
        if (end > self->bytes.size())
            self->bytes.resize(end);
        std::memcpy(self->bytes.data() + self->position, data, static_cast<std::size_t>(size));
        self->position = end;
        return size;
    }
    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<MemoryOutput*>(opaque);
        // A question about the size, not a move: the position must stay where it is.
        if (whence == AVSEEK_SIZE)
            return self->bytes.size();
        // FFmpeg may mix this flag into `whence`; left in, it would make the comparisons below
        // miss.
        whence &= ~AVSEEK_FORCE;
        int64_t at = offset;
        if (whence == SEEK_CUR)
            at += self->position;
        else if (whence == SEEK_END)
            at += self->bytes.size();
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        if (at < 0)
            return AVERROR(EINVAL);
        self->position = static_cast<qsizetype>(at);
        return at;
    }
};

// Everything one encoding owns, released in one place.
struct EncodeSession {
    MemoryOutput output;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwrContext* swr = nullptr;

    // Runs on early returns too. The FFmpeg free functions used here accept null, so objects that
    // were not created yet need no check of their own.
    ~EncodeSession()
    {
        swr_free(&swr);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        // `avio_context_free` does not free the buffer, so that goes first. It is reached through
        // the context because FFmpeg may have replaced the buffer it was given.
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        avformat_free_context(format);
    }

    // Takes what the encoder has ready and hands it to the muxer.
    int drain()
    {
        // One frame sent may yield no packet or several. EAGAIN means the encoder wants more input
        // and EOF that it has been emptied; both count as success.
        for (;;) {
            int rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return 0;
            if (rc < 0)
                return rc;
            // Packets carry times in the encoder's units, while the muxer may have chosen other
            // units for the stream when the header was written.
            av_packet_rescale_ts(packet, codec->time_base, format->streams[0]->time_base);
            packet->stream_index = 0;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0)
                return rc;
        }
    }
};

Result Failed(const char* step, int rc)
{
    return Result::failure(QStringLiteral("MP3 %1: %2").arg(QLatin1String(step), AvText(rc)));
}

// Converts the whole input in one call and then empties the filter. The first size is FFmpeg's
// upper bound plus some room, and the vector is cut to what was really made. A negative result,
// which is an error, counts as no samples.
std::vector<std::int16_t> Resample(SwrContext* swr, const std::vector<std::int16_t>& in)
{
    std::vector<std::int16_t> out(
        static_cast<std::size_t>(swr_get_out_samples(swr, static_cast<int>(in.size())) + 64));
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    const auto* src = reinterpret_cast<const uint8_t*>(in.data());
    int made =
        swr_convert(swr, &dst, static_cast<int>(out.size()), &src, static_cast<int>(in.size()));
    std::size_t total = static_cast<std::size_t>(std::max(made, 0));
    // What the filter still holds: the last few milliseconds.
    out.resize(total + 256);
    dst = reinterpret_cast<uint8_t*>(out.data() + total);
    // Null input tells the resampler that no more is coming; the room of 256 samples is 16 ms at
    // 16 kHz.
    made = swr_convert(swr, &dst, 256, nullptr, 0);
    total += static_cast<std::size_t>(std::max(made, 0));
    out.resize(total);
    return out;
}

} // namespace

// The setup order is fixed by what each step needs: the encoder is opened before its parameters
// are copied to the stream, and the stream and I/O context must exist before the header is
// written.
ResultOr<QByteArray> EncodePhoneAudio(const std::vector<std::int16_t>& linePcm)
{
    EncodeSession s;
    const AVCodec* encoder = avcodec_find_encoder_by_name("libmp3lame");
    if (!encoder)
        return Result::failure(QStringLiteral("MP3: this FFmpeg has no libmp3lame encoder"));
    int rc = avformat_alloc_output_context2(&s.format, nullptr, "mp3", nullptr);
    if (rc < 0)
        return Failed("output", rc);

    s.codec = avcodec_alloc_context3(encoder);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    s.codec->ch_layout = mono;
    s.codec->sample_rate = kPhoneAudioRateHz;
    s.codec->sample_fmt = AV_SAMPLE_FMT_S16P;
    s.codec->bit_rate = kPhoneAudioBitRate;
    s.codec->time_base = AVRational{1, kPhoneAudioRateHz};
    if ((rc = avcodec_open2(s.codec, encoder, nullptr)) < 0)
        return Failed("encoder", rc);

    AVStream* stream = avformat_new_stream(s.format, nullptr);
    if (!stream)
        return Failed("stream", AVERROR(ENOMEM));
    if ((rc = avcodec_parameters_from_context(stream->codecpar, s.codec)) < 0)
        return Failed("stream", rc);
    stream->time_base = s.codec->time_base;

    constexpr int kIoBufferBytes = 4096;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    // The callbacks get the address of `s.output`, so the session must stay where it is for as
    // long as the context lives.
    s.io = avio_alloc_context(ioBuffer, kIoBufferBytes, 1, &s.output, nullptr, &MemoryOutput::write,
                              &MemoryOutput::seek);
    // Without a context the destructor cannot reach the buffer, so it is freed here.
    if (!s.io) {
        av_free(ioBuffer);
        return Failed("output", AVERROR(ENOMEM));
    }
    s.format->pb = s.io;
    if ((rc = avformat_write_header(s.format, nullptr)) < 0)
        return Failed("header", rc);

    AVChannelLayout monoIn = AV_CHANNEL_LAYOUT_MONO;
    if ((rc = swr_alloc_set_opts2(&s.swr, &monoIn, AV_SAMPLE_FMT_S16, kPhoneAudioRateHz, &monoIn,
                                  AV_SAMPLE_FMT_S16, kLineSampleRateHz, 0, nullptr)) < 0 ||
        (rc = swr_init(s.swr)) < 0)
        return Failed("resampler", rc);
    const std::vector<std::int16_t> pcm = Resample(s.swr, linePcm);

    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    // Known only once the encoder has been opened.
    const int frameSize = s.codec->frame_size > 0 ? s.codec->frame_size : 1152;
    std::int64_t pts = 0;
    for (std::size_t at = 0; at < pcm.size(); at += static_cast<std::size_t>(frameSize)) {
        // The last frame may be short: with a frame size of 576, 1500 samples go out as 576, 576
        // and 348.
        const int count = static_cast<int>(std::min<std::size_t>(frameSize, pcm.size() - at));
        // The encoder may still hold a reference to the previous samples, so the frame drops its
        // buffer and gets a new one.
        av_frame_unref(s.frame);
        s.frame->nb_samples = count;
        s.frame->format = s.codec->sample_fmt;
        s.frame->sample_rate = kPhoneAudioRateHz;
        if ((rc = av_channel_layout_copy(&s.frame->ch_layout, &s.codec->ch_layout)) < 0 ||
            (rc = av_frame_get_buffer(s.frame, 0)) < 0)
            return Failed("frame", rc);
        // With one channel, planar and interleaved samples have the same layout, so the
        // resampler's output can be copied straight into plane 0.
        std::memcpy(s.frame->data[0], pcm.data() + at,
                    static_cast<std::size_t>(count) * sizeof(std::int16_t));
        // Counted in samples, which matches the encoder's time base of 1/16000 second.
        s.frame->pts = pts;
        pts += count;
        if ((rc = avcodec_send_frame(s.codec, s.frame)) < 0 || (rc = s.drain()) < 0)
            return Failed("encode", rc);
    }
    // A null frame tells the encoder that the input has ended; without it, the sound it still
    // holds would be lost.
    if ((rc = avcodec_send_frame(s.codec, nullptr)) < 0 || (rc = s.drain()) < 0)
        return Failed("encode", rc);
    if ((rc = av_write_trailer(s.format)) < 0)
        return Failed("trailer", rc);
    // Pushes out what is left in the I/O buffer before the bytes are moved away.
    avio_flush(s.io);
    return std::move(s.output.bytes);
}

ResultOr<PhoneAudio> TranscodeToPhoneAudio(const QString& recordingPath)
{
    ResultOr<std::vector<std::int16_t>> pcm = DecodeToPcm8kMono(recordingPath);
    if (!pcm)
        return pcm.result();
    ResultOr<QByteArray> mp3 = EncodePhoneAudio(pcm.value());
    if (!mp3)
        return mp3.result();
    PhoneAudio audio;
    audio.bytes = std::move(mp3).value();
    // Taken from the decoded samples, not from the MP3, whose frames add padding: 80000 samples
    // are 10000 ms. The 64-bit cast comes before the multiplication so that long recordings do not
    // overflow.
    audio.lengthMs = static_cast<std::int64_t>(pcm.value().size()) * 1000 / kLineSampleRateHz;
    return audio;
}

Result SavePhoneAudio(const QString& recordingPath, const QString& target)
{
    ResultOr<PhoneAudio> audio = TranscodeToPhoneAudio(recordingPath);
    if (!audio)
        return audio.result();
    return WriteFileAtomically(target, audio.value().bytes);
}

QString PhoneAudioFileName(const QString& lead, const QString& name, const QString& number,
                           const QDateTime& start)
{
    constexpr int kMaxPieceChars = 48;
    QStringList pieces{lead};
    // `simplified` turns tabs and line breaks into single blanks, so they do not reach the control
    // character check below, and a piece of nothing but blanks is left out.
    for (const QString& piece : {name.simplified(), number.simplified()})
        if (!piece.isEmpty())
            pieces << piece.left(kMaxPieceChars);
    if (start.isValid())
        pieces << start.toString(QStringLiteral("yyyy-MM-dd HH-mm"));
    QString text = pieces.join(u' ');
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    // A name that begins with a dot hides; one that ends with a dot or a blank is
    // refused by Windows volumes.
    while (text.startsWith(u'.'))
        text[0] = u'_';
    return text.trimmed() + kPhoneAudioSuffix;
}
