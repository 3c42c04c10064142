/*
 * Encodes samples into blocks, puts a header before them and writes both as one file. The stream
 * takes its input as bytes, hence the cast and the size of two bytes per sample.
 */
#include "tests/support/TrueSpeechFile.h"

#include "audio/RecordingFileHeader.h"
#include "audio/truespeech/TrueSpeechStream.h"
#include "tests/support/TempHome.h"

#include <QByteArray>

void WriteTrueSpeechRecording(const QString& path, const std::vector<std::int16_t>& samples)
{
    truespeech::TrueSpeechStream stream;
    std::vector<std::uint8_t> blocks;
    (void)stream.convert(reinterpret_cast<const std::uint8_t*>(samples.data()),
                         samples.size() * sizeof(std::int16_t), blocks);
    (void)stream.flush(blocks);
    // The header is given the size of the encoded data, so it can be built only after flush has
    // had its turn to add blocks.
    const auto header =
        recordingfile::recordingFileHeader(static_cast<std::uint32_t>(blocks.size()));
    QByteArray file(reinterpret_cast<const char*>(header.data()),
                    static_cast<qsizetype>(header.size()));
    file.append(reinterpret_cast<const char*>(blocks.data()),
                static_cast<qsizetype>(blocks.size()));
    WriteAll(path, file);
}
