/*
 * Turns the text of Rings.txt into a fixed table of time windows and picks from it the ring count
 * for a call. LoadRingRules passes the bytes through ReadRingRules, which splits them into lines
 * and parses each into m_table. ApplyRingRules later searches that table by the local clock,
 * writes lineTable.ringsToAnswer and lets the toll saver adjust the result. The parsing and
 * matching functions take all they need as arguments; the class ties them to the data folder,
 * journal, clock and hook.
 */
#include "rules/RingRules.h"

#include "base/Clock.h"
#include "base/Core.h"
#include "base/FileReadReport.h"
#include "records/RecordLists.h"
#include "rules/TollSaver.h"

#include <QFile>
#include <cstdio>

namespace {

// "hh:mm:ss" at `pos`; -1 when it is not a time of day.
int ParseTimeOfDay(const QString& line, int pos)
{
    // Indexes without a length check. ParseRingRule has made sure of 19 characters, and the
    // furthest read, at position 11 + 7, is the last of these.
    auto twoDigits = [&](int at, int limit) {
        const QChar a = line[pos + at];
        const QChar b = line[pos + at + 1];
        if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
            return -1;
        const int v = (a.unicode() - u'0') * 10 + (b.unicode() - u'0');
        return v <= limit ? v : -1;
    };
    if (line[pos + 2] != u':' || line[pos + 5] != u':')
        return -1;
    const int h = twoDigits(0, 23);
    const int m = twoDigits(3, 59);
    const int s = twoDigits(6, 59);
    if (h < 0 || m < 0 || s < 0)
        return -1;
    // "08:30:00" gives 8 * 3600 + 30 * 60 = 30600.
    return h * 3600 + m * 60 + s;
}

} // namespace

QStringList SplitRingLines(const QByteArray& content)
{
    // CR LF is the written form; a lone LF or CR from another editor also ends a
    // line so that hand-edited files still load.
    QStringList lines;
    QString current;
    const QString text = QString::fromLatin1(content);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << current;
            current.clear();
            // CR LF is one line end. Without the skip the LF would add an empty line and shift the
            // line numbers reported for skipped lines.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    // A last line without a line end still counts, while a final line end adds no empty entry.
    if (!current.isEmpty())
        lines << current;
    return lines;
}

QByteArray JoinRingLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += line.toLatin1() + "\r\n";
    return out;
}

std::optional<RingRule> ParseRingRule(const QString& line)
{
    // The length test has to stay first, as it guards the indexing after it.
    if (line.size() < kRingRuleHeadLength || line[1] != u',' || line[10] != u'-')
        return std::nullopt;
    const int from = ParseTimeOfDay(line, 2);
    const int to = ParseTimeOfDay(line, 11);
    if (from < 0 || to < 0)
        return std::nullopt;
    RingRule rule;
    const QChar r = line[0];
    rule.rings = (r >= u'0' && r <= u'9') ? r.unicode() - u'0' : 0;
    rule.fromTime = from;
    rule.toTime = to;
    // For "3,08:30:00-17:45:00,2,3" this keeps ",2,3"; RuleApplies looks for the weekday digit in
    // it.
    rule.days = line.mid(kRingRuleHeadLength);
    return rule;
}

RingRuleLoad ReadRingRules(const QByteArray& content)
{
    RingRuleLoad load;
    const QStringList lines = SplitRingLines(content);
    for (int i = 0; i < lines.size(); ++i) {
        const std::optional<RingRule> rule = ParseRingRule(lines[i]);
        if (!rule) {
            // An empty line is a leftover line end, not a broken rule.
            if (!lines[i].isEmpty())
                load.skippedLines << i + 1;
            continue;
        }
        // Tested after the parse, so junk beyond the twentieth rule is still listed as skipped and
        // not counted as ignored.
        if (load.rules == kRingRuleCount) {
            ++load.ignoredRules;
            continue;
        }
        load.table[load.rules++] = *rule;
    }
    return load;
}

int WeekdayDigit(const QDate& date)
{
    // QDate counts Monday 1 .. Sunday 7; the rules count Sunday 1 .. Saturday 7.
    return date.dayOfWeek() % 7 + 1;
}

bool RuleApplies(const RingRule& rule, int weekdayDigit, int secondsNow)
{
    if (!rule.days.contains(QString::number(weekdayDigit)))
        return false;
    if (rule.fromTime < rule.toTime)
        return rule.fromTime < secondsNow && secondsNow < rule.toTime;
    // For 22:00 to 06:00, 23:00 passes the first test and 05:00 the second. Equal ends leave out
    // just that one second of the day.
    return secondsNow > rule.fromTime || secondsNow < rule.toTime;
}

int FindRingRule(const RingRuleTable& table, const QDateTime& now)
{
    const int day = WeekdayDigit(now.date());
    const int seconds = now.time().msecsSinceStartOfDay() / 1000;
    // Unused entries can be searched too: their empty days never match.
    for (int i = 0; i < kRingRuleCount; ++i)
        if (RuleApplies(table[i], day, seconds))
            return i;
    return -1;
}

void RingRules::LoadRingRules()
{
    // Cleared before the file is looked at, so each early return leaves an empty table.
    m_table = RingRuleTable{};
    QFile file(m_core.dataFile(QStringLiteral("Rings.txt")));
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Rings.txt: %s; no ring rules in use\n",
                     qPrintable(file.errorString()));
        return;
    }
    const RingRuleLoad load = ReadRingRules(file.readAll());
    m_table = load.table;
    // However many lines are junk, the journal gets one line that names the first.
    for (const QString& event :
         FileReadEvents(m_core.texts, {QStringLiteral("Rings.txt"), {}, load.skippedLines, false}))
        m_core.LogStatus(event);
    if (load.ignoredRules > 0)
        std::fprintf(stderr, "Rings.txt: only the first %d rules are used; %d more ignored\n",
                     kRingRuleCount, load.ignoredRules);
}

void RingRules::ApplyRingRules()
{
    // Without a match the ring count stays as it stands and goes to the toll saver like that.
    const int index = FindRingRule(m_table, m_core.clock.localNow());
    if (index >= 0)
        m_core.lineTable.ringsToAnswer = m_table[index].rings;
    const int unheard =
        m_core.recordLists ? static_cast<int>(m_core.recordLists->lstUnread().size()) : 0;
    m_core.lineTable.ringsToAnswer =
        TollSaverRings(m_core.lineTable.ringsToAnswer, ReadTollSaver(m_core.settings), unheard);
}

void RingRules::Install()
{
    m_core.hooks.ApplyRingRules = [this] { ApplyRingRules(); };
}
