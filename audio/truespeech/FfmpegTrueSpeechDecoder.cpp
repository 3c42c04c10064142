/*
 * Feeds TrueSpeech blocks to libavcodec one at a time and appends the decoded samples to the
 * caller's vector. The constructor sets up the codec context, and a null context is what isOpen()
 * reports as failure. One packet and one frame are reused for each block, and the context is never
 * flushed, so a call continues from the decoder state the last one left.
 */
#include "audio/truespeech/FfmpegTrueSpeechDecoder.h"

#include "audio/truespeech/TrueSpeechTables.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace truespeech {

struct FfmpegTrueSpeechDecoder::Impl {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    // The FFmpeg free functions accept null pointers, so a partly built Impl is released the same
    // way.
    ~Impl()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }

    bool drain(std::vector<int16_t>& samples)
    {
        for (;;) {
            const int rc = avcodec_receive_frame(context, frame);
            // EAGAIN means the decoder wants another packet, the normal end of a drain, not an
            // error.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            // The sound is mono, so the first data plane holds all the samples.
            const auto* data = reinterpret_cast<const int16_t*>(frame->data[0]);
            samples.insert(samples.end(), data, data + frame->nb_samples);
            av_frame_unref(frame);
        }
    }
};

FfmpegTrueSpeechDecoder::FfmpegTrueSpeechDecoder() : m_impl(std::make_unique<Impl>())
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_TRUESPEECH);
    if (!codec)
        return;
    m_impl->context = avcodec_alloc_context3(codec);
    m_impl->packet = av_packet_alloc();
    m_impl->frame = av_frame_alloc();
    if (!m_impl->context || !m_impl->packet || !m_impl->frame)
        return;
    // The stream parameters must be in the context before avcodec_open2(), as raw blocks carry no
    // header to read them from.
    m_impl->context->sample_rate = 8000;
    av_channel_layout_default(&m_impl->context->ch_layout, 1);
    m_impl->context->block_align = kBytesPerFrame;
    // Freeing also nulls the pointer, which makes isOpen() return false.
    if (avcodec_open2(m_impl->context, codec, nullptr) < 0)
        avcodec_free_context(&m_impl->context);
}

// Defined here because Impl is incomplete in the header, where unique_ptr could not delete it.
FfmpegTrueSpeechDecoder::~FfmpegTrueSpeechDecoder() = default;

bool FfmpegTrueSpeechDecoder::isOpen() const
{
    return m_impl->context != nullptr;
}

bool FfmpegTrueSpeechDecoder::decode(const uint8_t* bytes, size_t byteCount,
                                     std::vector<int16_t>& samples)
{
    if (!isOpen())
        return false;
    // One block per packet keeps every packet small and whole.
    for (size_t offset = 0; offset + kBytesPerFrame <= byteCount; offset += kBytesPerFrame) {
        // Allocates the padding that libavcodec requires behind the packet data. For 100 input
        // bytes this runs at offsets 0, 32 and 64, and the last 4 bytes are left.
        if (av_new_packet(m_impl->packet, kBytesPerFrame) < 0)
            return false;
        std::copy(bytes + offset, bytes + offset + kBytesPerFrame, m_impl->packet->data);
        const int rc = avcodec_send_packet(m_impl->context, m_impl->packet);
        // The decoder keeps its own reference, so ours is dropped whether or not sending
        // succeeded.
        av_packet_unref(m_impl->packet);
        if (rc < 0)
            return false;
        // Emptied after each packet so that the decoder can accept the next. On an error, samples
        // from earlier blocks stay in the vector.
        if (!m_impl->drain(samples))
            return false;
    }
    return true;
}

} // namespace truespeech
