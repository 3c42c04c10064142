// Rings.txt as start-up and the rule editor read it.
#include "rules/RingRules.h"
#include "rules/RingRuleEditor.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

namespace {

bool SameRule(const RingRule& a, const RingRule& b)
{
    if (a.rings != b.rings || a.fromTime != b.fromTime || a.toTime != b.toTime)
        return false;
    for (int day = 1; day <= 7; ++day)
        for (int seconds : {0, a.fromTime, a.fromTime + 1, a.toTime, a.toTime + 1, 86399})
            if (RuleApplies(a, day, seconds) != RuleApplies(b, day, seconds))
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray content =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = SplitRingLines(content);
    // Whatever a line holds survives being written back.
    FUZZ_CHECK(SplitRingLines(JoinRingLines(lines)) == lines);

    const RingRuleLoad load = ReadRingRules(content);
    FUZZ_CHECK(load.rules >= 0 && load.rules <= kRingRuleCount);
    FUZZ_CHECK(load.rules + load.ignoredRules + load.skippedLines.size() <= lines.size());
    for (int i = 0; i < load.rules; ++i) {
        const RingRule& rule = load.table[i];
        FUZZ_CHECK(rule.rings >= 0 && rule.rings <= 9);
        FUZZ_CHECK(rule.fromTime >= 0 && rule.fromTime < 86400);
        FUZZ_CHECK(rule.toTime >= 0 && rule.toTime < 86400);
    }
    for (int i = load.rules; i < kRingRuleCount; ++i)
        FUZZ_CHECK(load.table[i].days.isEmpty());

    // The editor lists every line and writes the list back when an entry is
    // deleted: a rule stays the same rule, anything else stays no rule.
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        const QString written = RingRuleEditor::FileLine(RingRuleEditor::ListText(line));
        const std::optional<RingRule> before = ParseRingRule(line);
        const std::optional<RingRule> after = ParseRingRule(written);
        FUZZ_CHECK(before.has_value() == after.has_value());
        if (before)
            FUZZ_CHECK(SameRule(*before, *after));
    }
    return 0;
}
