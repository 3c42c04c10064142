/*
 * Follows each call from its first line event to its end and keeps its catalogue row up to date.
 * Line events enter through before() and after(), which open, change and close one entry per line
 * in m_open; each new fact goes through write(), which adds the row once and updates it from then
 * on. A recording's file is finished after the call may have closed, so m_recordingRow remembers
 * which row each line's capture belongs to. Facts that arrive later, such as heard, deleted, kept
 * or moved, find their row by file name. With no open catalogue nothing is stored.
 */
#include "app/CallRows.h"

#include "audio/RecordingDescription.h"

#include "audio/WaveLength.h"
#include "base/Clock.h"
#include "base/Core.h"
#include "base/TelephonyService.h"
#include "calls/CallOperations.h"
#include "records/RecordLists.h"

#include <QFileInfo>

namespace {

constexpr int kTextCatalogueRebuilt = 1984;
constexpr int kTextCatalogueUnavailable = 1985;

// The state a row holds from the start of a capture until its file is written or discarded.
// recordingWritten() looks for exactly this value to recognise the row of a capture that was cut
// short.
const QString kRecording = QStringLiteral("recording");

// Drops one leading '~': "~5550100" gives "5550100", while a suffix without the mark comes back
// unchanged.
QString Number(const LineState& line)
{
    return line.callerSuffix.startsWith(u'~') ? line.callerSuffix.mid(1) : line.callerSuffix;
}

// A length that cannot be read counts as 0.0, so it is stored like an empty recording; 2500 ms
// gives 2.5.
double Seconds(const QString& path)
{
    const std::optional<qint64> ms = WaveLengthMs(path);
    return ms ? static_cast<double>(*ms) / 1000.0 : 0.0;
}

} // namespace

std::optional<CallRow> RowFromRecordingFile(const QString& name, const QString& path)
{
    // The folder is what remains when the name is cut off the end, so `path` must end with `name`:
    // "/rec/A1.wav" less "A1.wav" gives "/rec/".
    const RecordingDescription d = DescribeRecording(path.left(path.size() - name.size()), name);
    if (!d.valid)
        return std::nullopt;
    CallRow row;
    row.kind = d.kind;
    // Only kind 'O' counts as a dialled call; every other kind is taken as incoming.
    row.direction = d.kind == u'O' ? QStringLiteral("out") : QStringLiteral("in");
    row.started = d.start;
    row.number = d.number;
    // Tells a row made from a file alone apart from one that followed its call. Its line, caller
    // name and ending keep their defaults, since the file cannot tell them.
    row.recording = QStringLiteral("found");
    row.seconds = d.lengthMs ? static_cast<double>(*d.lengthMs) / 1000.0 : 0.0;
    return row;
}

// The host's functions may be left empty: each is tested before it is called, and an empty one
// gives an empty text or list.
CallRows::CallRows(Core& core, RecordLists& lists, Host host)
    : m_core(core), m_lists(lists), m_host(std::move(host))
{
    connect(&m_lists, &RecordLists::recordingAdded, this, &CallRows::recordingWritten);
    // The signal carries only the name, so the place of hearing is filled in here.
    connect(&m_lists, &RecordLists::heardElsewhere, this,
            [this](const QString& name) { heard(name, QStringLiteral("web")); });
    connect(&m_lists, &RecordLists::entryDeleted, this, &CallRows::entryDeleted);
}

CallRows::~CallRows() = default;

QDateTime CallRows::now() const
{
    return m_core.clock.localNow();
}

void CallRows::open(const QString& path)
{
    const ResultOr<CatalogueOpening> opened = OpenOrSetAside(m_catalogue, path, now());
    if (!opened) {
        reportFailure(opened.result());
        return;
    }
    // A name in keptAside means the earlier file was put aside, so the journal gets that name and
    // the reason.
    if (!opened.value().keptAside.isEmpty())
        m_core.LogStatus(m_core.LoadText(kTextCatalogueRebuilt) + u' ' + opened.value().keptAside +
                         QStringLiteral(" (") + opened.value().why + u')');
}

// RowFromRecordingFile is handed over as the way to make a row for a file in the save folder.
void CallRows::followFolder()
{
    if (!m_catalogue.isOpen())
        return;
    const ResultOr<FolderCheck> check = FollowRecordingFolder(
        m_catalogue, m_core.lineTable.saveFolder, now(), RowFromRecordingFile);
    if (!check)
        reportFailure(check.result());
}

void CallRows::reportFailure(const Result& r)
{
    // Once a run: a catalogue that cannot be written would otherwise fill the
    // journal with one line per fact.
    if (m_failureReported)
        return;
    // Never cleared again, and shared by every caller: a failed open() also silences the write
    // failures after it.
    m_failureReported = true;
    m_core.LogStatus(m_core.LoadText(kTextCatalogueUnavailable) + u' ' + r.error());
}

// Id 0 means the row is not stored yet. The new id is put back into the caller's own row, so the
// next write updates it; writing a copy instead would leave the original at 0 and add a second row
// later. If adding fails the id stays 0 and the next write tries to add again.
void CallRows::write(CallRow& row)
{
    if (!m_catalogue.isOpen())
        return;
    if (row.id == 0) {
        const ResultOr<qint64> id = m_catalogue.addCall(row);
        if (!id) {
            reportFailure(id.result());
            return;
        }
        row.id = id.value();
        return;
    }
    if (Result r = m_catalogue.updateCall(row); !r)
        reportFailure(r);
}

void CallRows::before(std::uint32_t hDevice, std::uint32_t msg, std::uint32_t p1, std::uint32_t)
{
    if (msg != tapi::LINE_CALLSTATE || p1 != tapi::LINECALLSTATE_IDLE)
        return;
    // The handle is compared with the entry's own, so the IDLE of another call on the same line
    // does not close this one.
    const int n = m_core.lineTable.lineOfCall(hDevice);
    if (n >= 0 && m_open[static_cast<std::size_t>(n)] &&
        m_open[static_cast<std::size_t>(n)]->hCall == hDevice)
        finish(n);
}

void CallRows::after(std::uint32_t hDevice, std::uint32_t msg, std::uint32_t p1)
{
    if (msg != tapi::LINE_CALLSTATE && msg != tapi::LINE_CALLINFO)
        return;
    const int n = m_core.lineTable.lineOfCall(hDevice);
    if (n < 0)
        return;
    // A reference to the slot, not a copy: once begin() has filled it, the flags below land in the
    // new entry.
    auto& open = m_open[static_cast<std::size_t>(n)];
    // Caller information only completes an entry that is already open for the same call; it never
    // starts one.
    if (msg == tapi::LINE_CALLINFO) {
        if (open && open->hCall == hDevice && p1 == tapi::LINECALLINFOSTATE_CALLERID)
            callerKnown(n);
        return;
    }
    // before() has closed the entry by now. Going on would open a fresh one for a call that has
    // just ended.
    if (p1 == tapi::LINECALLSTATE_IDLE)
        return;
    if (!open || open->hCall != hDevice) {
        // A call the line was not known to have: offered, or else dialled from
        // here, whose first event may be any state.
        begin(n, hDevice,
              p1 == tapi::LINECALLSTATE_OFFERING ? QStringLiteral("in") : QStringLiteral("out"));
    }
    // These flags live in memory only; finish() turns them into the row's ending.
    if (p1 == tapi::LINECALLSTATE_CONNECTED)
        open->connected = true;
    else if (p1 == tapi::LINECALLSTATE_BUSY)
        open->busy = true;
}

// Opens the line's entry and stores its first row, so the call is in the catalogue before anything
// else is known of it.
void CallRows::begin(int n, std::uint32_t hCall, const QString& direction)
{
    auto& open = m_open[static_cast<std::size_t>(n)];
    if (open)
        finish(n); // its IDLE never came
    const LineState& line = m_core.lineTable.line[static_cast<std::size_t>(n)];
    // finish() has emptied the slot, and a new entry starts with row id 0, which makes the write
    // below add a row rather than change the previous call's.
    open.emplace();
    open->hCall = hCall;
    CallRow& row = open->row;
    row.line = n;
    row.lineKind = m_host.lineKind ? m_host.lineKind(n) : QString();
    row.lineName =
        m_core.setup.txtLine[static_cast<std::size_t>(n)].section(QStringLiteral("  ["), 0, 0);
    row.direction = direction;
    row.started = now();
    // A dialled number is already on the line. An incoming one is taken in callerKnown(), or at
    // the latest in finish().
    if (direction == QStringLiteral("out"))
        row.number = Number(line);
    write(row);
}

// The line must have an open entry, since the slot is dereferenced untested; after() checks this
// before calling.
void CallRows::callerKnown(int n)
{
    OpenCall& open = *m_open[static_cast<std::size_t>(n)];
    const LineState& line = m_core.lineTable.line[static_cast<std::size_t>(n)];
    const QString number = Number(line);
    if (number.isEmpty())
        return; // the caller's identity could not be read
    open.row.number = number;
    // This name belongs to the whole line table, not to one line, so it is copied as soon as the
    // identity is reported.
    open.row.callerName = m_core.lineTable.callerName;
    // The name the pop-up shows: the phone book's last match.
    const QStringList names = m_host.bookNames ? m_host.bookNames(number) : QStringList();
    open.row.bookName = names.isEmpty() ? QString() : names.last();
    open.blocked = line.blocked != 0;
    write(open.row);
}

// Closes the entry of line `n`, which must be open. The ending is chosen here, when everything
// that happened during the call is known.
void CallRows::finish(int n)
{
    auto& slot = m_open[static_cast<std::size_t>(n)];
    OpenCall& open = *slot;
    const LineState& line = m_core.lineTable.line[static_cast<std::size_t>(n)];
    CallRow& row = open.row;
    // Last chance to take a number that no caller event brought.
    if (row.number.isEmpty())
        row.number = Number(line);
    // Only ever set, not cleared: a block noted earlier in callerKnown() stands even if the line
    // has dropped it since.
    if (line.blocked != 0)
        open.blocked = true;
    if (line.announceOnly != 0)
        open.announced = true;
    row.ended = now();
    // The first match wins, so the order is a ranking. A call both connected and blocked ends as
    // "blocked", one connected and then announced to as "announced"; only a call with no flag at
    // all is "unanswered".
    row.ending = open.blocked     ? QStringLiteral("blocked")
                 : open.announced ? QStringLiteral("announced")
                 : open.elsewhere ? QStringLiteral("elsewhere")
                 : open.busy      ? QStringLiteral("busy")
                 : open.connected ? QStringLiteral("ended")
                                  : QStringLiteral("unanswered");
    write(row);
    // `open` and `row` point into the slot, so the write must come first. m_recordingRow keeps its
    // id, by which the file still finds this row later.
    slot.reset();
}

// Ignored when no call is open on the line. An empty greeting is stored like any other.
void CallRows::greetingChosen(int n, const QString& greeting)
{
    if (!IsLineIndex(n) || !m_open[static_cast<std::size_t>(n)])
        return;
    m_open[static_cast<std::size_t>(n)]->row.greeting = greeting;
    write(m_open[static_cast<std::size_t>(n)]->row);
}

void CallRows::recordingStarted(int n)
{
    if (!IsLineIndex(n))
        return;
    auto& open = m_open[static_cast<std::size_t>(n)];
    if (!open) {
        // A recording with no call seen (its line's events came before the
        // catalogue listened): it still gets its row.
        open.emplace();
        // The line's own handle, so that before() recognises this call's IDLE and closes the
        // entry.
        open->hCall = m_core.lineTable.line[static_cast<std::size_t>(n)].hCall;
        open->row.line = n;
        open->row.started = now();
    }
    CallRow& row = open->row;
    row.kind = m_core.lineTable.line[static_cast<std::size_t>(n)].recordKind;
    row.file = m_host.recordingName ? m_host.recordingName(n) : QString();
    row.folder = m_core.lineTable.saveFolder;
    row.recording = kRecording;
    write(row);
    // Taken after the write, which is what gives a new row its id. It stays 0, meaning no row,
    // when the row could not be stored.
    m_recordingRow[static_cast<std::size_t>(n)] = row.id;
}

// Finds the row in one of three ways: by the id remembered for the line, by a row of this file
// name still marked as recording, or else by making a new one from the name.
void CallRows::recordingWritten(const QString& name, int line)
{
    if (!m_catalogue.isOpen())
        return;
    const QString path = m_core.lineTable.saveFolder + name;
    qint64 id = IsLineIndex(line) ? m_recordingRow[static_cast<std::size_t>(line)] : 0;
    QString state = QStringLiteral("written");
    if (id == 0) {
        // A capture a crash left, written at start-up under the name it was given.
        state = QStringLiteral("recovered");
        const ResultOr<std::optional<CallRow>> found = m_catalogue.findFile(name);
        // A finished row of the same name is left alone; only one still marked as recording can
        // belong to a capture that was cut short.
        if (found && found.value() && found.value()->recording == kRecording)
            id = found.value()->id;
    } else {
        // Used up, so the line's next file is not credited to this call.
        m_recordingRow[static_cast<std::size_t>(line)] = 0;
    }
    CallRow row;
    if (id != 0) {
        // Read back from the catalogue, because the call may have closed and its entry be gone.
        // For an open call this also takes in what its entry has written so far.
        ResultOr<CallRow> stored = m_catalogue.call(id);
        if (!stored) {
            reportFailure(stored.result());
            return;
        }
        row = std::move(stored).value();
    } else if (std::optional<CallRow> fromName = RowFromRecordingFile(name, path)) {
        row = *fromName;
        // The line a recovered capture was recorded on, when the lists were told it.
        if (IsLineIndex(line))
            row.line = line;
    }
    // From here on all three cases are alike. These values replace those taken from the name,
    // including its "found" state; a name that was not understood still gets a row with file,
    // folder and length.
    row.file = name;
    row.folder = m_core.lineTable.saveFolder;
    row.recording = state;
    row.seconds = Seconds(path);
    // The first letter of the name stands in for a missing kind: "A1.wav" gives "A".
    if (row.kind.isEmpty() && !name.isEmpty())
        row.kind = name.left(1);
    write(row);
    // The call may still be open (a time limit ends the recording, not the call).
    for (auto& open : m_open)
        if (open && open->row.id == row.id && row.id != 0)
            open->row = row;
}

// The call keeps its row and loses only its file, so a caller who hung up at once still shows in
// the catalogue.
void CallRows::recordingDiscarded(int n)
{
    if (!IsLineIndex(n) || !m_catalogue.isOpen())
        return;
    const qint64 id = m_recordingRow[static_cast<std::size_t>(n)];
    // Cleared before the test, so the slot is free for the next capture whatever happens below.
    m_recordingRow[static_cast<std::size_t>(n)] = 0;
    if (id == 0)
        return;
    ResultOr<CallRow> stored = m_catalogue.call(id);
    if (!stored) {
        reportFailure(stored.result());
        return;
    }
    CallRow row = std::move(stored).value();
    row.file.clear();
    row.folder.clear();
    row.recording = QStringLiteral("too short");
    write(row);
    // An open call holds its own copy of the row. Without this, finish() would write the old file
    // name back.
    for (auto& open : m_open)
        if (open && open->row.id == id)
            open->row = row;
}

// Sets a flag without writing; the row shows it when finish() picks the ending, unless a block or
// an announcement outranks it.
void CallRows::answeredElsewhere(int n)
{
    if (IsLineIndex(n) && m_open[static_cast<std::size_t>(n)])
        m_open[static_cast<std::size_t>(n)]->elsewhere = true;
}

void CallRows::pickedUpOnPhone(int n, const QString& phone)
{
    if (!IsLineIndex(n) || !m_open[static_cast<std::size_t>(n)])
        return;
    CallRow& row = m_open[static_cast<std::size_t>(n)]->row;
    row.housePhone = phone;
    write(row);
}

void CallRows::heard(const QString& name, const QString& where)
{
    if (!m_catalogue.isOpen() || name.isEmpty())
        return;
    const ResultOr<std::optional<CallRow>> found = m_catalogue.findFile(name);
    if (!found) {
        reportFailure(found.result());
        return;
    }
    // The first hearing is the one kept.
    if (!found.value() || found.value()->heard.isValid())
        return;
    // Only the mark is written, not the whole row.
    if (Result r = m_catalogue.markHeard(found.value()->id, now(), where); !r)
        reportFailure(r);
}

void CallRows::recordingDeleted(const QString& path)
{
    if (!m_catalogue.isOpen())
        return;
    // The row is looked up by bare file name, then confirmed by its full path.
    const QFileInfo file(path);
    const ResultOr<std::optional<CallRow>> found = m_catalogue.findFile(file.fileName());
    if (!found) {
        reportFailure(found.result());
        return;
    }
    const std::optional<CallRow>& row = found.value();
    // A file of the same name in another folder is another recording.
    if (!row || row->deleted.isValid() ||
        QFileInfo(row->folder + row->file).absoluteFilePath() != file.absoluteFilePath())
        return;
    if (Result r = m_catalogue.markDeleted(row->id, now()); !r)
        reportFailure(r);
}

void CallRows::entryDeleted(const QString& name)
{
    if (!m_catalogue.isOpen() || name.isEmpty())
        return;
    const ResultOr<std::optional<CallRow>> found = m_catalogue.findFile(name);
    if (!found) {
        reportFailure(found.result());
        return;
    }
    const std::optional<CallRow>& row = found.value();
    // A row already marked keeps its first date, and one whose file is deleted needs no further
    // mark.
    if (!row || row->deleted.isValid() || row->unlisted.isValid())
        return;
    if (Result r = m_catalogue.markUnlisted(row->id, now()); !r)
        reportFailure(r);
}

bool CallRows::keep(const QString& name, bool kept)
{
    if (!m_catalogue.isOpen() || name.isEmpty())
        return false;
    const ResultOr<std::optional<CallRow>> found = m_catalogue.findFile(name);
    if (!found) {
        reportFailure(found.result());
        return false;
    }
    if (!found.value())
        return false;
    if (Result r = m_catalogue.markKept(found.value()->id, kept); !r) {
        reportFailure(r);
        return false;
    }
    return true;
}

// A failed lookup answers "not kept" and, unlike in keep(), is not reported.
bool CallRows::isKept(const QString& name)
{
    if (!m_catalogue.isOpen() || name.isEmpty())
        return false;
    const ResultOr<std::optional<CallRow>> found = m_catalogue.findFile(name);
    return found && found.value() && found.value()->kept;
}

// All rows change in one transaction: a lookup or update that fails rolls back the ones before it,
// so the catalogue never shows half a move.
void CallRows::recordingsMoved(const QStringList& names, const QString& from, const QString& to)
{
    if (!m_catalogue.isOpen())
        return;
    // Makes folders comparable as text: "/rec" and "/rec/" both become "/rec/".
    const auto folder = [](const QString& f) {
        const QString path = QFileInfo(f).absoluteFilePath();
        return path.endsWith(u'/') ? path : path + u'/';
    };
    const QString source = folder(from);
    const QString target = folder(to);
    if (Result r = m_catalogue.begin(); !r) {
        reportFailure(r);
        return;
    }
    for (const QString& name : names) {
        const ResultOr<std::optional<CallRow>> found = m_catalogue.findFile(name);
        if (!found) {
            m_catalogue.rollback();
            reportFailure(found.result());
            return;
        }
        std::optional<CallRow> row = found.value();
        // Names with no row, with a deleted file or from another folder are skipped, not treated
        // as failures.
        if (!row || row->deleted.isValid() || folder(row->folder) != source)
            continue;
        row->folder = target;
        if (Result r = m_catalogue.updateCall(*row); !r) {
            m_catalogue.rollback();
            reportFailure(r);
            return;
        }
    }
    if (Result r = m_catalogue.commit(); !r)
        reportFailure(r);
}
