/*
 * Parses and formats the greeting rules and settings, and decides from ready-made facts which
 * greeting plays. ReadGreetingClockRules turns the rule file's text into rules, which
 * ChooseGreeting tests after the away setting and before the caller's own greeting. Nothing here
 * opens a file or reads a setting: file states come through the fileState callback, and the texts
 * are passed in.
 */
#include "rules/GreetingRules.h"

namespace {

constexpr int kTimesLength = 17; // "hh:mm:ss-hh:mm:ss"

} // namespace

std::optional<GreetingClockRule> ParseGreetingClockRule(const QString& line)
{
    const qsizetype comma = line.indexOf(u',');
    if (comma <= 0)
        return std::nullopt;
    const QString file = line.left(comma).trimmed();
    if (file.isEmpty() || file.contains(u'/') || file.contains(u'\\') || file == u"." ||
        file == u"..")
        return std::nullopt;
    // In "Closed.wav,18:00:00-08:00:00,2,3" the comma is at 10, so the times start at 11, the dash
    // is at 19, the second time at 20 and the weekdays at 28.
    const int at = static_cast<int>(comma) + 1;
    // The length test must come first, as it keeps the index of the dash within the line.
    if (line.size() < at + kTimesLength || line[at + 8] != u'-')
        return std::nullopt;
    const int from = ParseTimeOfDay(line, at);
    const int to = ParseTimeOfDay(line, at + 9);
    if (from < 0 || to < 0)
        return std::nullopt;
    GreetingClockRule rule;
    rule.file = file;
    rule.when.fromTime = from;
    rule.when.toTime = to;
    // Kept with its leading comma, as in ",2,3"; FormatGreetingClockRule relies on that and adds
    // none.
    rule.when.days = line.mid(at + kTimesLength);
    return rule;
}

GreetingClockRuleLoad ReadGreetingClockRules(const QByteArray& content)
{
    GreetingClockRuleLoad load;
    const QStringList lines = SplitRingLines(content);
    for (int i = 0; i < lines.size(); ++i) {
        // A blank line is neither a rule nor listed as skipped.
        if (std::optional<GreetingClockRule> rule = ParseGreetingClockRule(lines[i]))
            load.rules.push_back(std::move(*rule));
        else if (!lines[i].trimmed().isEmpty())
            load.skippedLines << i + 1;
    }
    return load;
}

QString FormatGreetingClockRule(const GreetingClockRule& rule)
{
    const auto time = [](int seconds) {
        // 64800 seconds print as "18:00:00". The value must lie in 0 to 86399, since a QTime
        // beyond the day is invalid and prints as nothing.
        return QTime::fromMSecsSinceStartOfDay(seconds * 1000).toString(QStringLiteral("HH:mm:ss"));
    };
    return rule.file + u',' + time(rule.when.fromTime) + u'-' + time(rule.when.toTime) +
           rule.when.days;
}

std::optional<AwaySetting> ParseAwayUntil(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("always"), Qt::CaseInsensitive) == 0)
        return AwaySetting{true, {}};
    const QDateTime until = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    // Empty or misspelt text ends here without a value, which AwayIsOn takes as not away.
    if (!until.isValid())
        return std::nullopt;
    return AwaySetting{false, until};
}

QString FormatAwayUntil(const QDateTime& until)
{
    return until.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The comparison is strict: with 08:30 set, away still holds at 08:29:59 that day and has ended at
// 08:30:00.
bool AwayIsOn(const QString& setting, const QDateTime& now)
{
    const std::optional<AwaySetting> away = ParseAwayUntil(setting);
    if (!away)
        return false;
    // Both as local wall-clock times: the setting is written as the owner reads
    // the clock, and the program's "now" is the same local time.
    return away->always || away->until > QDateTime(now.date(), now.time());
}

GreetingChoice ChooseGreeting(const GreetingFacts& facts)
{
    GreetingChoice choice;
    // Takes the file only when it is usable; otherwise it notes the skip and returns false, so the
    // search goes on. Without a fileState callback every file counts as missing.
    const auto tryFile = [&](const QString& file, GreetingReason reason, int clockLine = -1) {
        const GreetingFileState state =
            facts.fileState ? facts.fileState(file) : GreetingFileState::Missing;
        if (state != GreetingFileState::Usable) {
            choice.skipped.push_back({file, state});
            return false;
        }
        choice.file = file;
        choice.reason = reason;
        choice.clockLine = clockLine;
        return true;
    };

    // The condition stands before tryFile here and below, so a greeting that does not apply is
    // neither tested nor listed as skipped.
    if (AwayIsOn(facts.awayUntil, facts.now) && tryFile(greetingfiles::kAway, GreetingReason::Away))
        return choice;
    const int day = WeekdayDigit(facts.now.date());
    // 18:05:30 gives 65130; the milliseconds are dropped.
    const int seconds = facts.now.time().msecsSinceStartOfDay() / 1000;
    // The first rule that applies and has a usable file wins, so a later overlapping rule serves
    // as its fallback.
    for (std::size_t i = 0; i < facts.clockRules.size(); ++i) {
        const GreetingClockRule& rule = facts.clockRules[i];
        if (RuleApplies(rule.when, day, seconds) &&
            tryFile(rule.file, GreetingReason::Clock, static_cast<int>(i)))
            return choice;
    }
    if (facts.callerKnown && tryFile(greetingfiles::kKnown, GreetingReason::Known))
        return choice;
    if (facts.callerWithheld && tryFile(greetingfiles::kWithheld, GreetingReason::Withheld))
        return choice;
    if (tryFile(greetingfiles::kDefault, GreetingReason::Default))
        return choice;
    if (!facts.builtIn.isEmpty() && tryFile(facts.builtIn, GreetingReason::BuiltIn))
        return choice;
    // Nothing was usable: file is empty and reason None, while skipped still tells what was tried.
    return choice;
}

QStringList ParseAnnounceOnly(const QString& setting)
{
    QStringList files;
    // Blank parts are dropped, so "A.wav; ;B.wav" gives two names.
    for (const QString& part : setting.split(u';')) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            files << name;
    }
    return files;
}

// Whole names are compared: "closed.wav" in the list matches Closed.wav, but "closed" does not.
bool IsAnnounceOnly(const AnnounceOnlyFacts& facts)
{
    if (facts.greeting.isEmpty())
        return false;
    // Names as a person types them into the settings: the case may differ.
    return facts.announceOnlyList.contains(facts.greeting, Qt::CaseInsensitive);
}
