#include "calls/CallBlocking.h"

#include "base/Clock.h"
#include "base/Core.h"
#include "base/SettingsStore.h"
#include "base/StatusJournal.h"
#include "base/TelephonyService.h"
#include "base/TextTable.h"
#include "calls/CallOperations.h"

namespace {

constexpr int kBlockedText = 1920;

// The journal's "blocked" lines in any of the three languages: a day's journal
// may have been written before the language was changed.
bool IsBlockedLine(const QString& line)
{
    for (int block : {0, 1000, 2000})
        if (line.startsWith(QString::fromUtf8(TextTable::Entry(kBlockedText + block))))
            return true;
    return false;
}

// A SIP line turns a caller away without answering; a landline is freed only
// by answering and hanging up.
bool DeclinesOfferedCalls(Core& core, int n)
{
    const LineTable& table = core.lineTable;
    LineDevCaps caps;
    return core.telephony && table.hLineApp != 0 &&
           core.telephony->lineGetDevCaps(table.hLineApp, static_cast<std::uint32_t>(n),
                                          table.lineApiVersion, caps) == 0 &&
           caps.declinesOfferedCalls;
}

} // namespace

CallBlocking::CallBlocking(Core& core, CallerLists& lists) : m_core(core), m_lists(lists)
{
    m_lists.onRead = [this](const FileReadReport& report) {
        for (const QString& event : FileReadEvents(m_core.texts, report))
            m_core.LogStatus(event);
    };
}

void CallBlocking::Load()
{
    m_lists.Load();
    m_countDate = m_core.clock.localNow().date();
    m_count = static_cast<int>(
        std::count_if(m_core.journal.lines().begin(), m_core.journal.lines().end(), IsBlockedLine));
    if (onCountChanged)
        onCountChanged(m_count);
}

int CallBlocking::blockedToday() const
{
    return m_countDate == m_core.clock.localNow().date() ? m_count : 0;
}

bool CallBlocking::Screen(int n, const CallerIdentity& caller, bool inPhoneBook)
{
    const CallerLists::Decision decision = m_lists.Decide(caller, inPhoneBook);
    if (!decision.blocked || !IsLineIndex(n))
        return false;
    const BlockAction action = BlockActionFromText(
        m_core.settings.ReadSetting(QStringLiteral("Blocking"), QStringLiteral("Action")));
    LineState& line = m_core.lineTable.line[static_cast<std::size_t>(n)];
    line.blocked = static_cast<std::int16_t>(action) + 1;
    m_core.LogStatus(QStringLiteral("%1 %2: %3 (%4 %5)")
                         .arg(m_core.LoadText(kBlockedText))
                         .arg(n)
                         .arg(caller.number, m_core.LoadText(1921), decision.pattern));

    const QDate today = m_core.clock.localNow().date();
    if (m_countDate != today) {
        m_countDate = today;
        m_count = 0;
    }
    ++m_count;
    if (onCountChanged)
        onCountChanged(m_count);

    if (action == BlockAction::HangUp && DeclinesOfferedCalls(m_core, n)) {
        (void)DropCall(m_core, n); // a refusal leaves the call ringing, unrecorded
    } else if (action != BlockAction::Ring) {
        // Answered at once: the phones in the house stop ringing. What follows the
        // answer (a drop, or Blocked.wav then a drop) is the call states' part.
        line.autoAnswered = action == BlockAction::Message ? 1 : 0;
        (void)AnswerCall(m_core, n); // a refusal leaves the call ringing, unrecorded
    }
    return true;
}

Result CallBlocking::BlockNumber(const QString& number)
{
    const QString note = m_core.LoadText(1922) + u' ' +
                         m_core.clock.localNow().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // As an exact entry: the number "alice" of a SIP caller is no name
    // pattern, and a number "*" no wildcard.
    const QString pattern = ExactPatternFor(number);
    const Result added = m_lists.Add(CallerLists::List::Blocked, {pattern, note});
    if (added)
        m_core.LogStatus(m_core.LoadText(1923) + u' ' + pattern);
    else
        m_core.LogStatus(m_core.LoadText(1925) + u' ' + added.error());
    return added;
}
