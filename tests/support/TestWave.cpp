/*
 * Builds a WAVE image in memory, field by field in little-endian order, and writes it in one go;
 * reading skips a fixed header length and copies the rest as samples.
 */
#include "tests/support/TestWave.h"

#include "tests/support/TempHome.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

void WriteTestWave(const QString& path, int sampleRateHz, int channels,
                   const std::vector<std::int16_t>& samples)
{
    auto le32 = [](QByteArray& b, std::uint32_t v) {
        char x[4];
        qToLittleEndian(v, x);
        b.append(x, 4);
    };
    auto le16 = [](QByteArray& b, std::uint16_t v) {
        char x[2];
        qToLittleEndian(v, x);
        b.append(x, 2);
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    QByteArray b("RIFF");
    // The RIFF size counts what follows its own field: 36 header bytes plus the data, so 100
    // samples give 236.
    le32(b, 36 + dataBytes);
    b.append("WAVEfmt ");
    le32(b, 16);
    le16(b, 1);
    le16(b, static_cast<std::uint16_t>(channels));
    le32(b, static_cast<std::uint32_t>(sampleRateHz));
    // Bytes per second: 8000 Hz mono gives 16000. The field after it is the size of one frame, 2
    // bytes for mono.
    le32(b, static_cast<std::uint32_t>(sampleRateHz * channels * 2));
    le16(b, static_cast<std::uint16_t>(channels * 2));
    le16(b, 16);
    b.append("data");
    le32(b, dataBytes);
    for (std::int16_t s : samples)
        le16(b, static_cast<std::uint16_t>(s));
    WriteAll(path, b);
}

std::vector<std::int16_t> ReadTestWaveSamples(const QString& path)
{
    QFile f(path);
    std::vector<std::int16_t> pcm;
    if (!f.open(QIODevice::ReadOnly))
        return pcm;
    const QByteArray all = f.readAll();
    if (all.size() <= 44)
        return pcm;
    // The division drops an odd last byte: a 49-byte file yields 2 samples.
    pcm.resize(static_cast<std::size_t>((all.size() - 44) / 2));
    std::memcpy(pcm.data(), all.constData() + 44, pcm.size() * 2);
    return pcm;
}
