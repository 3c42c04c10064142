// parlowin-tsenc IN OUT: encodes speech to a TrueSpeech recording file, the format Parlowin
// writes. IN is raw 8 kHz 16-bit little-endian mono (.raw, .pcm, .s16) or any file FFmpeg reads,
// which is converted to 8 kHz mono first.

#include "audio/AudioFileDecoder.h"
#include "audio/RecordingFileHeader.h"
#include "audio/truespeech/TrueSpeechStream.h"
#include "base/AtomicFile.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Compares the end of the path byte for byte, so case matters: "a.raw" is read as raw samples,
// while "a.RAW" goes to the decoder. The size test must come before the subtraction, which would
// otherwise wrap round for a path shorter than the extension.
bool hasRawExtension(const std::string& path)
{
    for (const char* ext : {".raw", ".pcm", ".s16", ".sw"}) {
        const std::string e(ext);
        if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
            return true;
    }
    return false;
}

// Fails when the file cannot be opened; an empty file succeeds with no bytes. The bytes are taken
// as they stand, so nothing here notices a wrong rate or channel count.
bool readRaw(const std::string& path, std::vector<uint8_t>& pcm)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Stream buffer iterators skip no whitespace, so sample bytes that happen to equal a blank or
    // a newline are kept.
    pcm.assign(std::istreambuf_iterator<char>(in), {});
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
    if (hasRawExtension(inPath)) {
        if (!readRaw(inPath, pcm)) {
            std::fprintf(stderr, "parlowin-tsenc: cannot read %s\n", inPath.c_str());
            return 1;
        }
    } else {
        const ResultOr<std::vector<std::int16_t>> decoded =
            DecodeToPcm8kMono(QString::fromLocal8Bit(argv[1]));
        if (!decoded) {
            std::fprintf(stderr, "parlowin-tsenc: %s\n", decoded.error().toLocal8Bit().constData());
            return 1;
        }
        const std::vector<std::int16_t>& samples = decoded.value();
        pcm.resize(samples.size() * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Going through the unsigned type gives the two's complement bits, and writing the low
            // byte first yields little-endian whatever the host's order, matching what readRaw()
            // delivers. A sample of -2 becomes 0xFFFE and is stored as FE, FF.
            const auto v = static_cast<std::uint16_t>(samples[i]);
            pcm[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
            pcm[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    }

    truespeech::TrueSpeechStream stream;
    std::vector<uint8_t> blocks;
    stream.convert(pcm.data(), pcm.size(), blocks);
    // Appends to the same vector as convert(), so it has to run before the header is built: the
    // header is given the final byte count of the blocks.
    stream.flush(blocks);

    const auto header = recordingfile::recordingFileHeader(uint32_t(blocks.size()));
    QByteArray file(reinterpret_cast<const char*>(header.data()), qsizetype(header.size()));
    file.append(reinterpret_cast<const char*>(blocks.data()), qsizetype(blocks.size()));
    // Never a torn recording: the whole file or the old one.
    if (const Result written = WriteFileAtomically(QString::fromLocal8Bit(argv[2]), file);
        !written) {
        std::fprintf(stderr, "parlowin-tsenc: cannot write %s: %s\n", argv[2],
                     written.error().toLocal8Bit().constData());
        return 1;
    }
    // Two bytes make a sample, so an odd last byte of a raw file is not counted. The report goes
    // to standard error, like the messages for failures.
    std::fprintf(stderr, "parlowin-tsenc: %zu samples, %zu blocks, %zu bytes\n", pcm.size() / 2,
                 blocks.size() / truespeech::kBytesPerFrame, blocks.size() + header.size());
    return 0;
}
