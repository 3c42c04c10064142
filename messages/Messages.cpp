/*
 * Turns a recording newly entered in the lists into a notification and a queued mail, each as its
 * own settings allow. Meanwhile recent journal lines are kept with their time and the line whose
 * event was being handled, so that a mail can quote those of its call. recordingAdded leads:
 * describe gathers the facts, composeMail builds the text around callJournal's lines, and the
 * mailer stores and sends it. callOf may be unset; the call's lines are then picked by the
 * journal's wording. Notices without a recording go through tellOwner or mailNotice to the same
 * mailer.
 */
#include "messages/Messages.h"

#include "audio/PhoneAudio.h"
#include "audio/RecordingDescription.h"
#include "base/Core.h"
#include "base/StatusJournal.h"
#include "dialer/PhoneBook.h"
#include "records/RecordLists.h"

#include <QRegularExpression>

namespace {

constexpr int kTextMessageFrom = 1802;
constexpr int kTextCallWith = 1803;
constexpr int kTextUnknown = 1804;
constexpr int kTextLine = 1805;
constexpr int kTextDateTime = 1806;
constexpr int kTextLength = 1807;
constexpr int kTextJournal = 1808;
constexpr int kTextSeconds = 1831;
constexpr int kTextNotKept = 1832;
constexpr int kTextDisconnected = 1063;

// The journal lines a mail may carry: those of its call (rings before the
// answer, the greeting, the message) fall inside this much before its end.
constexpr qint64 kJournalKeepSecs = 15 * 60;
// Whichever limit is reached first applies, and the oldest lines go first.
constexpr std::size_t kJournalKeepLines = 400;
// Used only without the catalogue's row: a recording begun at 10:05:00 looks back to 10:03:30, so
// that rings and greeting are included.
constexpr qint64 kLeadBeforeStartSecs = 90;

} // namespace

QString NewRecording::who(const QString& unknown) const
{
    return CallerWho(callerName, number, unknown);
}

Messages::Messages(Core& core, const PhoneBook& phoneBook, RecordLists& lists)
    : mailer(core, core.dataFile(QStringLiteral("Outbox"))), m_core(core), m_phoneBook(phoneBook)
{
    connect(&lists, &RecordLists::recordingAdded, this, &Messages::recordingAdded);
    connect(&core.journal, &StatusJournal::lineAdded, this, [this](const QString& line) {
        const QDateTime now = m_core.clock.localNow();
        // m_eventLine is noted now, as it holds only while the event is handled. Lines are stored
        // in order of arrival, so only the front needs checking. Pruning happens only when a line
        // arrives; after a quiet spell older ones may still be there.
        m_journal.push_back({now, line, m_eventLine});
        while (!m_journal.empty() && (m_journal.size() > kJournalKeepLines ||
                                      m_journal.front().at.secsTo(now) > kJournalKeepSecs))
            m_journal.pop_front();
    });
}

NewRecording Messages::describe(const QString& name, int line) const
{
    const RecordingDescription d = DescribeRecording(
        m_core.lineTable.saveFolder, name,
        [this](const QString& number) { return m_phoneBook.FindNames(number); },
        callOf ? callOf(name).sentName : QString());
    NewRecording r;
    r.name = name;
    // Plain concatenation: saveFolder must end with its separator.
    r.path = m_core.lineTable.saveFolder + name;
    r.line = line;
    // A name that gives no valid description is never taken for a message.
    r.message = d.valid && d.message();
    r.start = d.start;
    r.number = d.number;
    r.callerName = d.name;
    // An unknown length becomes 0, and the mail then says 0 seconds.
    r.lengthMs = d.lengthMs.value_or(0);
    return r;
}

QStringList Messages::callJournal(const NewRecording& r) const
{
    const RecordingCall call = callOf ? callOf(r.name) : RecordingCall{};
    // Without a line and a start time there is no span to cut the journal by.
    if (call.line < 0 || !call.started.isValid())
        return journalWithoutRow(r);
    // The file may be written before the call ends (a time limit stops the
    // recording, not the call): its lines so far.
    const QDateTime to = call.ended.isValid() ? call.ended : m_core.clock.localNow();
    static const QRegularExpression lineWord(QStringLiteral("^Line(\\d)"));
    QStringList out;
    for (const JournalLine& entry : m_journal) {
        // Both ends belong to the call.
        if (entry.at < call.started || entry.at > to)
            continue;
        int owner = entry.line;
        if (owner < 0) {
            const QRegularExpressionMatch m = lineWord.match(entry.text);
            owner = m.hasMatch() ? m.captured(1).toInt() : -1;
        }
        if (owner < 0 || owner == call.line)
            out << entry.text;
    }
    return out;
}

// Goes by the text alone, not by the noted event line. The pointers lead into m_journal, which
// must not change while they are in use.
QStringList Messages::journalWithoutRow(const NewRecording& r) const
{
    const QDateTime from = r.start.addSecs(-kLeadBeforeStartSecs);
    std::vector<const JournalLine*> lines;
    // A recording without a valid start gets no lower limit, so the kept lines all stay in the
    // choice.
    for (const JournalLine& entry : m_journal)
        if (!from.isValid() || entry.at >= from)
            lines.push_back(&entry);
    // The call began with its first ring (a call taken on the line) or after the
    // line's previous call ended (one dialled out); other lines' calls are not its.
    const QString own = QStringLiteral("Line%1").arg(r.line);
    // Later hits replace earlier ones. With a ring at 0, a disconnect at 1 and a ring at 2,
    // `first` goes 0, 2, 2. The search stops at the recording's start, so the disconnect that ends
    // this very call does not cut off its own lines.
    std::size_t first = 0;
    if (r.line >= 0)
        for (std::size_t i = 0; i < lines.size() && lines[i]->at <= r.start; ++i) {
            if (lines[i]->text.startsWith(own + QStringLiteral("Ring...")))
                first = i;
            else if (lines[i]->text.startsWith(own + m_core.LoadText(kTextDisconnected)))
                first = i + 1;
        }
    static const QRegularExpression anyLine(QStringLiteral("^Line\\d"));
    QStringList out;
    // There is no upper limit: lines up to now are taken. With the line unknown, other lines'
    // entries cannot be told apart and stay in.
    for (std::size_t i = first; i < lines.size(); ++i)
        if (r.line < 0 || lines[i]->text.startsWith(own) ||
            !anyLine.match(lines[i]->text).hasMatch())
            out << lines[i]->text;
    return out;
}

// Leaves the id and the copy's name empty; Outbox::add fills them in. The lead text serves both
// the subject and the attachment's name.
OutgoingMail Messages::composeMail(const NewRecording& r) const
{
    const QString lead = m_core.LoadText(r.message ? kTextMessageFrom : kTextCallWith);
    OutgoingMail mail;
    mail.created = m_core.clock.localNow();
    mail.subject = lead + u' ' + r.who(m_core.LoadText(kTextUnknown));
    QStringList body{mail.subject, QString()};
    if (r.line >= 0)
        body << m_core.LoadText(kTextLine) + u' ' + QString::number(r.line);
    body << m_core.LoadText(kTextDateTime) + u' ' +
                r.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Rounded to the nearest second: 12,499 ms gives 12, and 12,500 ms gives 13.
    body << m_core.LoadText(kTextLength) + u' ' + QString::number((r.lengthMs + 500) / 1000) +
                u' ' + m_core.LoadText(kTextSeconds);
    body << QString() << m_core.LoadText(kTextJournal);
    body << callJournal(r);
    mail.body = body.join(u'\n') + u'\n';
    mail.attachmentName = PhoneAudioFileName(lead, r.callerName, r.number, r.start);
    return mail;
}

void Messages::mailNotice(const QString& subject, const QString& body)
{
    // Tested before queueing, because the mailer stores a mail even when mail is off, and it would
    // then go out whenever mail was set up.
    if (!ReadMailSettings(m_core.settings).enabled())
        return;
    OutgoingMail mail;
    mail.created = m_core.clock.localNow();
    mail.subject = subject;
    mail.body = body;
    if (Result queued = mailer.queue(std::move(mail), QString()); !queued)
        m_core.LogStatus(m_core.LoadText(kTextNotKept) + u' ' + queued.error());
}

void Messages::recordingAdded(const QString& name, int line)
{
    const NewRecording r = describe(name, line);
    const NotifyWhat notifyWhat = ReadNotifyWhat(m_core.settings);
    // Independent of the mail below: with Notify What=messages and Mail What=all, a recorded call
    // that is no message is mailed but not notified.
    if (notifyWhat == NotifyWhat::All || (notifyWhat == NotifyWhat::Messages && r.message))
        emit notify(r);

    const MailSettings mail = ReadMailSettings(m_core.settings);
    if (!mail.enabled() || !(r.message || mail.everyRecording))
        return;
    // A mail that could not be stored is not tried again; the journal line is what remains of it.
    if (Result queued = mailer.queue(composeMail(r), r.path); !queued)
        m_core.LogStatus(m_core.LoadText(kTextNotKept) + u' ' + queued.error());
}

void Messages::tellOwner(const QString& summary, const QString& body)
{
    emit ownerNotice(summary, body);
    // The summary is both the subject and the first paragraph, so the body can be read alone.
    mailNotice(summary, summary + QStringLiteral("\n\n") + body + u'\n');
}
