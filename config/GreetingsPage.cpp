#include "config/GreetingsPage.h"

#include "base/AtomicFile.h"
#include "base/Core.h"

#include <QFile>

namespace {

constexpr int kTextAway = 1465;
constexpr int kTextClock = 1466;
constexpr int kTextKnown = 1467;
constexpr int kTextWithheld = 1468;
constexpr int kTextDefault = 1469;
constexpr qint64 kMaxRulesBytes = 1024 * 1024;

} // namespace

GreetingsPage::GreetingsPage(Core& core, const GreetingChooser& chooser)
    : m_core(core), m_chooser(chooser)
{
}

QByteArray GreetingsPage::readRules() const
{
    QFile f(m_core.dataFile(greetingfiles::kClockRules));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(kMaxRulesBytes);
}

std::vector<GreetingClockRule> GreetingsPage::clockRules() const
{
    return ReadGreetingClockRules(readRules()).rules;
}

std::vector<GreetingEntry> GreetingsPage::entries() const
{
    std::vector<GreetingEntry> list;
    const auto add = [&](const QString& file, const QString& role) {
        for (GreetingEntry& e : list)
            if (e.file.compare(file, Qt::CaseInsensitive) == 0)
                return;
        list.push_back({file, role, GreetingFileStateOf(m_core.dataFile(file))});
    };
    add(greetingfiles::kDefault, m_core.LoadText(kTextDefault));
    add(greetingfiles::kKnown, m_core.LoadText(kTextKnown));
    add(greetingfiles::kWithheld, m_core.LoadText(kTextWithheld));
    add(greetingfiles::kAway, m_core.LoadText(kTextAway));
    const std::vector<GreetingClockRule> rules = clockRules();
    for (std::size_t i = 0; i < rules.size(); ++i)
        add(rules[i].file, m_core.LoadText(kTextClock).arg(i + 1));
    return list;
}

QString GreetingsPage::nowPlays(const GreetingCaller& caller) const
{
    const GreetingChoice choice = m_chooser.chooseNow(caller);
    const QString name = GreetingChooser::nameOf(choice);
    return (name.isEmpty() ? QStringLiteral("-") : name) + QStringLiteral(" (") +
           m_chooser.reasonText(choice) + u')';
}

bool GreetingsPage::hasOwnGreeting() const
{
    for (const GreetingEntry& e : entries())
        if (e.state == GreetingFileState::Usable)
            return true;
    return false;
}

Result GreetingsPage::remove(const QString& file)
{
    for (const GreetingEntry& e : entries()) {
        if (e.file != file)
            continue;
        QFile f(m_core.dataFile(file));
        if (!f.exists() || f.remove())
            return {};
        return Result::failure(f.errorString());
    }
    return Result::failure(file);
}

Result GreetingsPage::addClockRule(const GreetingClockRule& rule)
{
    QStringList lines = SplitRingLines(readRules());
    lines << FormatGreetingClockRule(rule);
    return WriteFileAtomically(m_core.dataFile(greetingfiles::kClockRules), JoinRingLines(lines));
}

Result GreetingsPage::removeClockRule(int index)
{
    QStringList lines = SplitRingLines(readRules());
    int rule = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!ParseGreetingClockRule(lines[i]))
            continue;
        if (rule++ == index) {
            lines.removeAt(i);
            return WriteFileAtomically(m_core.dataFile(greetingfiles::kClockRules),
                                       JoinRingLines(lines));
        }
    }
    return Result::failure(QString::number(index));
}
