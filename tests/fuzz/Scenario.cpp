// Scenario files of the simulated lines.
#include "telephony/sim/Scenario.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The folder the scenarios are read from; it holds one short WAVE file,
// speech.wav, so audio items can be decoded.
const QString& BaseFolder()
{
    static QTemporaryDir folder;
    static const bool written = [] {
        QByteArray samples(1600, '\0');
        for (int i = 0; i < samples.size(); i += 2)
            qToLittleEndian<std::int16_t>(static_cast<std::int16_t>((i % 40) * 400 - 8000),
                                          samples.data() + i);
        QByteArray wav = "RIFF";
        wav.resize(44);
        qToLittleEndian<std::uint32_t>(36 + samples.size(), wav.data() + 4);
        std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
        qToLittleEndian<std::uint32_t>(16, wav.data() + 16);
        qToLittleEndian<std::uint16_t>(1, wav.data() + 20);     // PCM
        qToLittleEndian<std::uint16_t>(1, wav.data() + 22);     // mono
        qToLittleEndian<std::uint32_t>(8000, wav.data() + 24);  // samples per second
        qToLittleEndian<std::uint32_t>(16000, wav.data() + 28); // bytes per second
        qToLittleEndian<std::uint16_t>(2, wav.data() + 32);     // block align
        qToLittleEndian<std::uint16_t>(16, wav.data() + 34);    // bits
        std::memcpy(wav.data() + 36, "data", 4);
        qToLittleEndian<std::uint32_t>(samples.size(), wav.data() + 40);
        QFile file(QDir(folder.path()).filePath(QStringLiteral("speech.wav")));
        return file.open(QIODevice::WriteOnly) &&
               file.write(wav + samples) == wav.size() + samples.size();
    }();
    FUZZ_CHECK(folder.isValid() && written);
    static const QString path = folder.path();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A path with a separator would let the run decode any file of the machine
    // (a device that never ends, a huge file): only the scenario folder and its
    // parent are reachable.
    if (size > 0 && std::memchr(data, '/', size))
        return -1;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const int lineCount = static_cast<int>(text.count(u'\n')) + 1;
    Scenario scenario;
    ScenarioError error;
    if (!ParseScenario(text, BaseFolder(), scenario, error)) {
        FUZZ_CHECK(error.lineNumber >= 0 && error.lineNumber <= lineCount);
        FUZZ_CHECK(!error.message.isEmpty());
        return 0;
    }
    for (const ScenarioEvent& e : scenario.events) {
        FUZZ_CHECK(e.lineNumber >= 1 && e.lineNumber <= lineCount);
        FUZZ_CHECK(e.line < static_cast<int>(scenario.devices.size()));
        FUZZ_CHECK(e.atMs >= 0);
        FUZZ_CHECK(e.kind == ScenarioEvent::Kind::Quit ? e.line == -1 : e.line >= 0);
        if (e.kind == ScenarioEvent::Kind::Audio)
            FUZZ_CHECK(e.audio != nullptr);
    }
    return 0;
}
