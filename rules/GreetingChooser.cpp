/*
 * Picks the greeting for an answered call by gathering the clock, the settings, the rule file and
 * the caller into one set of facts and handing them to ChooseGreeting, which does the deciding.
 * chooseForLine runs the whole path: caller from the line table, facts, choice, then the journal
 * entries and the line's announceOnly mark. chooseNow goes the same way as far as the choice and
 * leaves journal and line alone. What is kept between calls is what the journal last told, so that
 * a standing problem is not repeated at each call.
 */
#include "rules/GreetingChooser.h"

#include "audio/Greeting.h"
#include "base/Clock.h"
#include "base/Core.h"
#include "base/FileReadReport.h"
#include "base/SettingsStore.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Text numbers for LoadText, from which the journal entries and the reason and state texts are put
// together.
constexpr int kTextPassedOver = 1460;
constexpr int kTextMissing = 1461;
constexpr int kTextEmpty = 1462;
constexpr int kTextNotWave = 1463;
constexpr int kTextGreetingOnLine = 1464;
constexpr int kTextAway = 1465;
constexpr int kTextClock = 1466;
constexpr int kTextKnown = 1467;
constexpr int kTextWithheld = 1468;
constexpr int kTextDefault = 1469;
constexpr int kTextBuiltIn = 1470;
constexpr int kTextNone = 1471;
constexpr int kTextAnnounceOnly = 1472;

// A greeting longer than this is no greeting (the player refuses it too).
constexpr qint64 kMaxGreetingFileBytes = 64ll * 1024 * 1024;

const QString kSection = QStringLiteral("Greetings");

} // namespace

GreetingFileState GreetingFileStateOf(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return GreetingFileState::Missing;
    // Comes before the size test, since the size reported for a folder says nothing about sound in
    // it.
    if (info.isDir())
        return GreetingFileState::NotWave;
    if (info.size() == 0)
        return GreetingFileState::Empty;
    QFile f(path);
    // A file that exists but cannot be opened counts as missing, so the choice moves on to the
    // next greeting.
    if (!f.open(QIODevice::ReadOnly))
        return GreetingFileState::Missing;
    const std::optional<GreetingWave> wave =
        ReadGreetingWave(f.read(std::min(info.size(), kMaxGreetingFileBytes)));
    if (!wave)
        return GreetingFileState::NotWave;
    // Less than one block is not even one complete sample frame: with a blockAlign of 4, samples
    // of size 3 are Empty and of size 4 Usable.
    if (wave->samples.size() < wave->format.blockAlign)
        return GreetingFileState::Empty;
    return GreetingFileState::Usable;
}

GreetingChooser::GreetingChooser(Core& core, Host host) : m_core(core), m_host(std::move(host)) {}

GreetingFacts GreetingChooser::factsNow(const GreetingCaller& caller,
                                        QList<int>* skippedLines) const
{
    GreetingFacts facts;
    facts.now = m_core.clock.localNow();
    facts.awayUntil = m_core.settings.ReadSetting(kSection, QStringLiteral("AwayUntil"));
    QFile rules(m_core.dataFile(greetingfiles::kClockRules));
    // When the rule file cannot be opened, clockRules stays empty and `skippedLines` is left as it
    // was passed, so pass an empty list.
    if (rules.open(QIODevice::ReadOnly)) {
        GreetingClockRuleLoad load = ReadGreetingClockRules(rules.read(kMaxGreetingFileBytes));
        facts.clockRules = std::move(load.rules);
        if (skippedLines)
            *skippedLines = load.skippedLines;
    }
    facts.callerKnown = caller.known;
    facts.callerWithheld = caller.withheld;
    facts.builtIn = m_host.builtInGreeting ? m_host.builtInGreeting() : QString();
    // Needs facts.builtIn set beforehand, as it copies that path to tell it from bare names: the
    // built-in path is used as it stands, other names are looked up in the data folder. It also
    // holds `this`, so the facts must not be used after the chooser is gone.
    facts.fileState = [this, builtIn = facts.builtIn](const QString& file) {
        return GreetingFileStateOf(file == builtIn ? file : m_core.dataFile(file));
    };
    return facts;
}

GreetingChoice GreetingChooser::chooseNow(const GreetingCaller& caller) const
{
    return ChooseGreeting(factsNow(caller));
}

QString GreetingChooser::pathOf(const GreetingChoice& choice) const
{
    if (choice.file.isEmpty())
        return {};
    // Must resolve names the same way as fileState in factsNow, or the file played would not be
    // the one tested.
    return choice.reason == GreetingReason::BuiltIn ? choice.file : m_core.dataFile(choice.file);
}

QString GreetingChooser::nameOf(const GreetingChoice& choice)
{
    return choice.reason == GreetingReason::BuiltIn ? greetingfiles::kBuiltInName : choice.file;
}

QString GreetingChooser::reasonText(const GreetingChoice& choice) const
{
    switch (choice.reason) {
    case GreetingReason::Away:
        return m_core.LoadText(kTextAway);
    case GreetingReason::Clock:
        // clockLine counts the accepted rules from 0, so index 0 is shown as 1.
        return m_core.LoadText(kTextClock).arg(choice.clockLine + 1);
    case GreetingReason::Known:
        return m_core.LoadText(kTextKnown);
    case GreetingReason::Withheld:
        return m_core.LoadText(kTextWithheld);
    case GreetingReason::Default:
        return m_core.LoadText(kTextDefault);
    case GreetingReason::BuiltIn:
        return m_core.LoadText(kTextBuiltIn);
    case GreetingReason::None:
        break;
    }
    return m_core.LoadText(kTextNone);
}

QString GreetingChooser::stateText(GreetingFileState state) const
{
    switch (state) {
    case GreetingFileState::Missing:
        return m_core.LoadText(kTextMissing);
    case GreetingFileState::Empty:
        return m_core.LoadText(kTextEmpty);
    case GreetingFileState::NotWave:
        return m_core.LoadText(kTextNotWave);
    case GreetingFileState::Usable:
        break;
    }
    return {};
}

void GreetingChooser::reportSkips(const GreetingChoice& choice)
{
    for (const GreetingSkip& skip : choice.skipped) {
        const auto known = m_reported.constFind(skip.file);
        if (known != m_reported.constEnd() && *known == skip.state)
            continue;
        // Replaces the state stored for the file, so going from Missing to Empty and back to
        // Missing gives three entries.
        m_reported.insert(skip.file, skip.state);
        m_core.LogStatus(m_core.LoadText(kTextPassedOver) + u' ' + skip.file +
                         QStringLiteral(" (") + stateText(skip.state) + u')');
    }
    // A file that plays again is named afresh when it next fails.
    if (!choice.file.isEmpty())
        m_reported.remove(choice.file);
}

GreetingChooser::LineGreeting GreetingChooser::chooseForLine(int line)
{
    LineGreeting result;
    // A line number out of range gets the empty result before it can index the table.
    if (line < 0 || line >= kLineCount)
        return result;
    LineState& state = m_core.lineTable.line[static_cast<std::size_t>(line)];
    // A leading "~" is not part of the number: "~5550123" is looked up as "5550123".
    const QString number =
        state.callerSuffix.startsWith(u'~') ? state.callerSuffix.mid(1) : state.callerSuffix;
    // Caller identity that could not be read comes as "UNKNOWN".
    GreetingCaller caller;
    caller.withheld = number.isEmpty() || number == QStringLiteral("UNKNOWN");
    // The withheld test comes first so that the host is not asked about an empty number or
    // "UNKNOWN". Without a knownCaller callback nobody is known.
    caller.known = !caller.withheld && m_host.knownCaller && m_host.knownCaller(number);

    QList<int> skippedLines;
    const GreetingChoice choice = ChooseGreeting(factsNow(caller, &skippedLines));
    // Lines that are no rules are named once, and again when they change.
    if (skippedLines != m_reportedRuleLines) {
        // Stored even when the list has become empty, so a line that is mended and later broken
        // again counts as a change.
        m_reportedRuleLines = skippedLines;
        for (const QString& event :
             FileReadEvents(m_core.texts, {greetingfiles::kClockRules, {}, skippedLines, false}))
            m_core.LogStatus(event);
    }
    reportSkips(choice);
    result.path = pathOf(choice);
    result.name = nameOf(choice);
    // Name and reason go into one arg call, which fills both places at once; with chained calls a
    // "%1" inside a file name would be taken for a place to fill.
    m_core.LogStatus(
        QStringLiteral("%1 %2: %3 (%4)")
            .arg(m_core.LoadText(kTextGreetingOnLine))
            .arg(line)
            .arg(result.name.isEmpty() ? QStringLiteral("-") : result.name, reasonText(choice)));
    // The name is compared, not the path, so the greeting that ships with the program is listed as
    // "built-in".
    result.announceOnly = IsAnnounceOnly(
        {result.name,
         ParseAnnounceOnly(m_core.settings.ReadSetting(kSection, QStringLiteral("AnnounceOnly")))});
    // Written for either outcome, so a mark from an earlier call on this line does not carry over.
    state.announceOnly = result.announceOnly ? 1 : 0;
    if (result.announceOnly)
        m_core.LogStatus(QStringLiteral("%1 %2").arg(m_core.LoadText(kTextAnnounceOnly)).arg(line));
    return result;
}
