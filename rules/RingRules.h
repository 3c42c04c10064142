#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

struct Core;

// One answer rule of Rings.txt: on the weekdays listed in `days`, strictly between
// `fromTime` and `toTime`, answer after `rings` rings.
//
// A file line is a 19-character head "r,hh:mm:ss-hh:mm:ss" followed by the weekday
// groups ",d" (1 Sunday .. 7 Saturday), for example "3,08:30:00-17:45:00,2,3,4,5,6".
struct RingRule {
    std::int32_t rings = 0;    // the digit of character 1; any other character gives 0
    std::int32_t fromTime = 0; // seconds since midnight
    std::int32_t toTime = 0;   // seconds since midnight
    QString days;              // everything after the head, verbatim; empty never applies
};

constexpr int kRingRuleCount = 20;
constexpr int kRingRuleHeadLength = 19;
using RingRuleTable = std::array<RingRule, kRingRuleCount>;

// The file is 8-bit text: bytes map one to one onto characters (Latin-1) so that
// whatever a line holds survives being read and written back.
QStringList SplitRingLines(const QByteArray& content);
QByteArray JoinRingLines(const QStringList& lines);

// A line is a rule when its head has the separators in place and both times are
// real times of day (two digits each, 00-23:00-59:00-59). Anything else (a short
// line, "ab:cd:ef", binary junk) is not a rule.
std::optional<RingRule> ParseRingRule(const QString& line);

struct RingRuleLoad {
    RingRuleTable table;
    int rules = 0;           // rules entered into the table
    QList<int> skippedLines; // 1-based numbers of lines that are not rules
    int ignoredRules = 0;    // rules after the twentieth
};
// Fills the table in file order; lines that are not rules take no entry.
RingRuleLoad ReadRingRules(const QByteArray& content);

// 1 for Sunday through 7 for Saturday.
int WeekdayDigit(const QDate& date);
// Both ends are excluded; fromTime >= toTime is a window through midnight, and the
// weekday is always that of the present date.
bool RuleApplies(const RingRule& rule, int weekdayDigit, int secondsNow);
// Index of the first rule that applies at `now`, -1 when none does.
int FindRingRule(const RingRuleTable& table, const QDateTime& now);

// The process-wide table `ringRules`, filled once at start-up and read at every
// offered call.
class RingRules {
public:
    explicit RingRules(Core& core) : m_core(core) {}

    // Reads Rings.txt of the data folder. A missing file leaves the table empty;
    // lines that are not rules are skipped and named in the journal, rules past
    // the twentieth are skipped and reported on standard error, so start-up never
    // stops here.
    void LoadRingRules();
    // May replace lineTable.ringsToAnswer with the ring count of the first rule
    // that applies now; the toll saver (TollSaver.h) then has the last word.
    void ApplyRingRules();
    // Installs ApplyRingRules as the core hook. The hook refers to this object,
    // which must outlive the core's use of it.
    void Install();

    const RingRuleTable& ringRules() const { return m_table; }

private:
    Core& m_core;
    RingRuleTable m_table{};
};
