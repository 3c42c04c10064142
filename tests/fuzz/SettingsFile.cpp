// The settings file (Parlowin.ini) as the settings store loads and saves it.
#include "base/SettingsStore.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

namespace {

bool Same(const std::vector<SettingsSection>& a, const std::vector<SettingsSection>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t s = 0; s < a.size(); ++s) {
        if (a[s].name != b[s].name || a[s].entries.size() != b[s].entries.size())
            return false;
        for (std::size_t e = 0; e < a[s].entries.size(); ++e)
            if (a[s].entries[e].key != b[s].entries[e].key ||
                a[s].entries[e].value != b[s].entries[e].value)
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray raw =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const SettingsFileContent content = ParseSettingsFile(raw);
    for (int line : content.skippedLines)
        FUZZ_CHECK(line >= 1 && line <= raw.count('\n') + 1);
    // What was read (the skipped lines left out) is saved and read again
    // unchanged: no value, key or section is lost or altered by a save, and the
    // saved file never has a line to skip.
    const QByteArray saved = FormatSettingsFile(content.sections);
    const SettingsFileContent again = ParseSettingsFile(saved);
    FUZZ_CHECK(again.skippedLines.empty());
    FUZZ_CHECK(Same(content.sections, again.sections));
    FUZZ_CHECK(FormatSettingsFile(again.sections) == saved);
    return 0;
}
