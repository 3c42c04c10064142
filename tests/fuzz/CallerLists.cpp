// Blocked.txt and Allowed.txt as start-up reads them, a CSV file as the import
// reads it, and every pattern they hold matched against a caller.
#include "rules/CallerLists.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const CallerListFile file = ParseCallerList(content);
    FUZZ_CHECK(file.unreadable.size() == file.unreadableLines.size());
    // Written back and read again: the same entries, and the lines a person
    // wrote that are no pattern are kept, not lost.
    const CallerListFile again = ParseCallerList(SerializeCallerList(file));
    FUZZ_CHECK(again.entries == file.entries);
    FUZZ_CHECK(again.unreadable.size() == file.unreadable.size());

    const CallerCsv csv = ParseCallerCsv(content);
    FUZZ_CHECK(csv.skipped >= 0);
    // What the export writes, the import reads back whole.
    const CallerCsv back = ParseCallerCsv(SerializeCallerCsv(csv.entries));
    FUZZ_CHECK(back.entries == csv.entries && back.skipped == 0);

    const CallerIdentity callers[] = {
        {QString::fromUtf8(content.left(40)), QString::fromUtf8(content.mid(40, 40)),
         CallerIdentity::Absence::None},
        {QStringLiteral("UNKNOWN"), QStringLiteral("UNKNOWN"), CallerIdentity::Absence::Withheld},
    };
    for (const CallerListEntry& e : file.entries) {
        FUZZ_CHECK(KindOfPattern(e.pattern) != PatternKind::Invalid);
        for (const CallerIdentity& caller : callers)
            (void)PatternMatches(e.pattern, caller);
    }
    return 0;
}
