// parlowin-tsenc IN OUT: encodes speech to a TrueSpeech recording file, the format Parlowin
// writes. IN is raw 8 kHz 16-bit little-endian mono (.raw, .pcm, .s16) or any file FFmpeg reads,
// which is converted to 8 kHz mono first.

#include "audio/RecordingFileHeader.h"
#include "audio/truespeech/TrueSpeechStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool hasRawExtension(const std::string& path)
{
    for (const char* ext : {".raw", ".pcm", ".s16", ".sw"}) {
        const std::string e(ext);
        if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
            return true;
    }
    return false;
}

bool readRaw(const std::string& path, std::vector<uint8_t>& pcm)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    pcm.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Decodes the first audio stream and converts it to 8 kHz mono 16-bit little-endian bytes.
bool decodeWithFfmpeg(const std::string& path, std::vector<uint8_t>& pcm, std::string& error)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        error = "cannot open or recognise the file";
        return false;
    }
    struct Cleanup {
        AVFormatContext*& format;
        AVCodecContext* codec = nullptr;
        SwrContext* swr = nullptr;
        AVPacket* packet = nullptr;
        AVFrame* frame = nullptr;
        ~Cleanup()
        {
            av_frame_free(&frame);
            av_packet_free(&packet);
            swr_free(&swr);
            avcodec_free_context(&codec);
            avformat_close_input(&format);
        }
    } c{format};

    if (avformat_find_stream_info(format, nullptr) < 0) {
        error = "no stream information";
        return false;
    }
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) {
        error = "no audio stream";
        return false;
    }
    c.codec = avcodec_alloc_context3(decoder);
    if (!c.codec || avcodec_parameters_to_context(c.codec, format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(c.codec, decoder, nullptr) < 0) {
        error = "cannot open the audio decoder";
        return false;
    }
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    if (c.codec->ch_layout.nb_channels == 0)
        av_channel_layout_default(&c.codec->ch_layout, 1);
    if (swr_alloc_set_opts2(&c.swr, &mono, AV_SAMPLE_FMT_S16, 8000, &c.codec->ch_layout,
                            c.codec->sample_fmt, c.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(c.swr) < 0) {
        error = "cannot set up the conversion to 8 kHz mono";
        return false;
    }
    c.packet = av_packet_alloc();
    c.frame = av_frame_alloc();

    auto convert = [&](const uint8_t** data, int samples) {
        const int room = swr_get_out_samples(c.swr, samples);
        if (room <= 0)
            return;
        std::vector<uint8_t> out(size_t(room) * 2);
        uint8_t* outPtr = out.data();
        const int got = swr_convert(c.swr, &outPtr, room, data, samples);
        if (got > 0)
            pcm.insert(pcm.end(), out.begin(), out.begin() + got * 2);
    };
    auto drain = [&]() {
        while (avcodec_receive_frame(c.codec, c.frame) == 0) {
            convert(const_cast<const uint8_t**>(c.frame->extended_data), c.frame->nb_samples);
            av_frame_unref(c.frame);
        }
    };
    while (av_read_frame(format, c.packet) >= 0) {
        if (c.packet->stream_index == stream && avcodec_send_packet(c.codec, c.packet) >= 0)
            drain();
        av_packet_unref(c.packet);
    }
    avcodec_send_packet(c.codec, nullptr);
    drain();
    convert(nullptr, 0);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: parlowin-tsenc IN OUT\n"
                     "  IN   raw 8 kHz 16-bit mono (.raw, .pcm, .s16) or any audio file FFmpeg "
                     "reads\n"
                     "  OUT  TrueSpeech WAVE recording\n");
        return 2;
    }
    const std::string inPath = argv[1];
    std::vector<uint8_t> pcm;
    std::string error;
    if (hasRawExtension(inPath)) {
        if (!readRaw(inPath, pcm)) {
            std::fprintf(stderr, "parlowin-tsenc: cannot read %s\n", inPath.c_str());
            return 1;
        }
    } else if (!decodeWithFfmpeg(inPath, pcm, error)) {
        std::fprintf(stderr, "parlowin-tsenc: %s: %s\n", inPath.c_str(), error.c_str());
        return 1;
    }

    truespeech::TrueSpeechStream stream;
    std::vector<uint8_t> blocks;
    stream.convert(pcm.data(), pcm.size(), blocks);
    stream.flush(blocks);

    const auto header = recordingfile::recordingFileHeader(uint32_t(blocks.size()));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    out.write(reinterpret_cast<const char*>(blocks.data()), std::streamsize(blocks.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "parlowin-tsenc: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(stderr, "parlowin-tsenc: %zu samples, %zu blocks, %zu bytes\n", pcm.size() / 2,
                 blocks.size() / truespeech::kBytesPerFrame, blocks.size() + header.size());
    return 0;
}
