/*
 * Runs speech samples through an FFmpeg encoder and then through the decoder for the same codec
 * id, collecting the decoded samples and the processor time of the encoding pass. Encoded packets
 * are first gathered in memory and decoded afterwards, so decoding stays outside the timed
 * stretch. The encoder has to be opened first, because the decoder's block size and the frame
 * length are read from it. A failure in setup or encoding returns early with a text in the result
 * and available still false.
 */
#include "bench/PeerCodec.h"

#include <cstring>
#include <ctime>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace {

// Owns the FFmpeg objects so that the early returns release them too. The free functions accept
// pointers that are still null.
struct CodecContexts {
    AVCodecContext* encoder = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* decoded = nullptr;

    ~CodecContexts()
    {
        av_frame_free(&decoded);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avcodec_free_context(&encoder);
    }
};

} // namespace

PeerCodecResult runPeerCodec(const std::string& encoderName, int bitRate,
                             const std::vector<int16_t>& samples)
{
    PeerCodecResult result;
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName.c_str());
    if (!encoder) {
        result.error = "encoder not in this libavcodec";
        return result;
    }
    const AVCodec* decoder = avcodec_find_decoder(encoder->id);
    if (!decoder) {
        result.error = "no matching decoder";
        return result;
    }
    CodecContexts c;
    c.encoder = avcodec_alloc_context3(encoder);
    c.decoder = avcodec_alloc_context3(decoder);
    c.packet = av_packet_alloc();
    c.frame = av_frame_alloc();
    c.decoded = av_frame_alloc();
    // Both sides are fixed to 8000 Hz, 16-bit, mono; the samples passed in must already have that
    // form.
    for (AVCodecContext* ctx : {c.encoder, c.decoder}) {
        ctx->sample_rate = 8000;
        ctx->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&ctx->ch_layout, 1);
    }
    if (bitRate > 0)
        c.encoder->bit_rate = bitRate;
    if (avcodec_open2(c.encoder, encoder, nullptr) < 0) {
        result.error = "encoder failed to open";
        return result;
    }
    c.decoder->block_align = c.encoder->block_align;
    if (avcodec_open2(c.decoder, decoder, nullptr) < 0) {
        result.error = "decoder failed to open";
        return result;
    }
    result.frameSamples = c.encoder->frame_size;
    const int frameSamples = result.frameSamples;

    std::vector<std::vector<uint8_t>> packets;
    // Takes packets until the encoder wants more input or is drained. The bytes are copied because
    // the packet is reused.
    auto collect = [&]() {
        while (avcodec_receive_packet(c.encoder, c.packet) == 0) {
            packets.emplace_back(c.packet->data, c.packet->data + c.packet->size);
            av_packet_unref(c.packet);
        }
    };
    timespec t0{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    for (size_t offset = 0; offset < samples.size(); offset += size_t(frameSamples)) {
        c.frame->nb_samples = frameSamples;
        c.frame->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&c.frame->ch_layout, 1);
        c.frame->sample_rate = 8000;
        if (av_frame_get_buffer(c.frame, 0) < 0) {
            result.error = "frame allocation failed";
            return result;
        }
        auto* data = reinterpret_cast<int16_t*>(c.frame->data[0]);
        // The last frame is filled up with silence: with 240-sample frames, 1000 samples make five
        // frames, the fifth holding 40 samples and 200 zeros. Decoded output can thus be longer
        // than the input.
        const size_t n = std::min(size_t(frameSamples), samples.size() - offset);
        std::memcpy(data, samples.data() + offset, n * sizeof(int16_t));
        std::fill(data + n, data + frameSamples, int16_t(0));
        if (avcodec_send_frame(c.encoder, c.frame) < 0) {
            result.error = "encoding failed";
            return result;
        }
        av_frame_unref(c.frame);
        collect();
    }
    // A null frame tells the encoder that the input has ended, so it releases packets it still
    // holds back.
    avcodec_send_frame(c.encoder, nullptr);
    collect();
    timespec t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    // The nanosecond difference may be negative: from 1.9 s to 2.1 s gives 1 - 0.8 = 0.2 s.
    result.encodeSeconds = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;

    for (const auto& bytes : packets) {
        // Allocates a packet with the zeroed padding that decoders may read past the data, which
        // the plain vectors lack.
        if (av_new_packet(c.packet, int(bytes.size())) < 0)
            break;
        std::memcpy(c.packet->data, bytes.data(), bytes.size());
        const int rc = avcodec_send_packet(c.decoder, c.packet);
        av_packet_unref(c.packet);
        if (rc < 0)
            break;
        while (avcodec_receive_frame(c.decoder, c.decoded) == 0) {
            const auto* d = reinterpret_cast<const int16_t*>(c.decoded->data[0]);
            result.decoded.insert(result.decoded.end(), d, d + c.decoded->nb_samples);
            av_frame_unref(c.decoded);
        }
    }
    result.available = true;
    return result;
}
