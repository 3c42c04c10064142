// Greeting.wav as LoadGreeting reads it: the RIFF chunks, then the conversion of
// any other PCM or float format to the line's.
#include "audio/Greeting.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Not copied: a read past the file's last byte is a read past libFuzzer's
    // buffer, which AddressSanitizer reports.
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<GreetingWave> wave = ReadGreetingWave(file);
    if (!wave)
        return 0;
    FUZZ_CHECK(wave->format.blockAlign != 0);
    FUZZ_CHECK(wave->samples.size() <= file.size());
    if (IsLineFormat(wave->format))
        return 0;
    const std::optional<QByteArray> converted = ConvertToLineFormat(wave->format, wave->samples);
    if (converted)
        FUZZ_CHECK(converted->size() % 2 == 0);
    return 0;
}
