/*
 * Parses and writes the caller lists as text files and as CSV, and decides from them whether a
 * caller is blocked. Entries from a file, a CSV row or a window all pass through ReadEntry(), so
 * the same rules hold for each source. Add, Replace, Remove and Import hand an edit to change(),
 * which rereads the file if needed, edits a copy, writes it and only then updates memory. Decide()
 * works on the lists in memory alone, so Load() has to run before it can find anything.
 */
#include "rules/CallerLists.h"

#include "base/AtomicFile.h"

#include <QFile>
#include <QStringDecoder>

#include <optional>

namespace {

// Far longer than any number, name or note a person types; a longer line is junk.
constexpr qsizetype kMaxLineBytes = 1000;

// The category covers tabs, so a pattern holding one is refused and the first tab of a stored line
// can only be the separator.
bool HasControl(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The pattern is only trimmed, while simplified() also turns each inner run of white space in the
// note, tabs included, into one space.
std::optional<CallerListEntry> ReadEntry(const QString& pattern, const QString& note)
{
    // A note keeps to its line: a line break typed into a spreadsheet cell
    // becomes a space.
    const CallerListEntry entry{pattern.trimmed(), note.simplified()};
    if (KindOfPattern(entry.pattern) == PatternKind::Invalid || HasControl(entry.pattern) ||
        HasControl(entry.note))
        return std::nullopt;
    return entry;
}

std::optional<QString> DecodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(bytes);
    // Asked after the conversion to QString, because the decoder does its work only then.
    if (decode.hasError())
        return std::nullopt;
    return text;
}

// The fields of one CSV record starting at `at`, which moves past it.
QStringList CsvRecord(const QString& text, qsizetype& at)
{
    QStringList fields;
    QString field;
    // Inside quotes, commas and line breaks are data. The text "a,""b""",c gives two fields: a,"b"
    // and c. Each doubled quote adds one quote, and the single one before the last comma closes
    // the field.
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (quoted) {
            if (c == u'"' && at + 1 < text.size() && text[at + 1] == u'"') {
                field += u'"';
                ++at;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\n') {
            // Steps past the line break so that the next call starts on the next record.
            ++at;
            break;
        } else if (c != u'\r') {
            field += c;
        }
    }
    // Added even when empty, so a record has at least one field and callers may use front()
    // without asking.
    fields << field;
    return fields;
}

QString CsvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    // Doubles inner quotes, as CsvRecord() expects them: a "b" becomes "a ""b""".
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

CallerListFile ParseCallerList(const QByteArray& content)
{
    CallerListFile file;
    QList<QByteArray> lines = content.split('\n');
    // A final line break leaves an empty last piece: "1\n2\n" splits into "1", "2" and "". It is
    // no line of the file.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    int number = 0;
    for (const QByteArray& raw : lines) {
        // Counted before blank lines are passed over, so the numbers match those in a text editor.
        ++number;
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.trimmed().isEmpty())
            continue;
        // The length is tested first, so an overlong line is never decoded. A line of exactly 1000
        // bytes, without its line end, still counts.
        const std::optional<QString> text =
            line.size() <= kMaxLineBytes ? DecodeUtf8(line) : std::nullopt;
        std::optional<CallerListEntry> entry;
        if (text) {
            const qsizetype tab = text->indexOf(u'\t');
            entry = ReadEntry(tab < 0 ? *text : text->left(tab),
                              tab < 0 ? QString() : text->mid(tab + 1));
        }
        if (entry) {
            file.entries.push_back(*entry);
        } else {
            // As it stood, line end and all: read again, it is the same line.
            file.unreadableLines << number;
            file.unreadable << raw;
        }
    }
    return file;
}

// Unreadable lines go after all entries, so a rewrite moves them to the end of the file. They
// still carry their own '\r' if they had one, so only '\n' is added.
QByteArray SerializeCallerList(const CallerListFile& file)
{
    QByteArray out;
    for (const CallerListEntry& e : file.entries) {
        out += e.pattern.toUtf8();
        if (!e.note.isEmpty())
            out += '\t' + e.note.toUtf8();
        out += '\n';
    }
    for (const QByteArray& line : file.unreadable)
        out += line + '\n';
    return out;
}

CallerCsv ParseCallerCsv(const QByteArray& content)
{
    CallerCsv csv;
    // Bad bytes do not fail here but become replacement characters, which the check on the pattern
    // field below looks for. In a note they are let through.
    QString text = QString::fromUtf8(content);
    if (text.startsWith(QChar(0xFEFF))) // a spreadsheet's byte order mark
        text.remove(0, 1);
    qsizetype at = 0;
    bool first = true;
    while (at < text.size()) {
        const QStringList fields = CsvRecord(text, at);
        // Only the very first record can be a heading; a later row whose first field is "pattern"
        // is treated as an entry.
        const bool heading = first && fields.front().trimmed().compare(QLatin1String("pattern"),
                                                                       Qt::CaseInsensitive) == 0;
        first = false;
        if (heading || (fields.size() == 1 && fields.front().trimmed().isEmpty()))
            continue;
        // A row with more than two fields is counted as skipped, not cut short: 12,a,b may be a
        // note with an unquoted comma.
        const std::optional<CallerListEntry> entry =
            fields.size() <= 2 && !fields.front().contains(QChar::ReplacementCharacter)
                ? ReadEntry(fields.front(), fields.size() > 1 ? fields[1] : QString())
                : std::nullopt;
        if (entry)
            csv.entries.push_back(*entry);
        else
            ++csv.skipped;
    }
    return csv;
}

QByteArray SerializeCallerCsv(const std::vector<CallerListEntry>& entries)
{
    // ParseCallerCsv() recognises this heading, so an exported list can be imported again.
    QString out = QStringLiteral("pattern,note\r\n");
    for (const CallerListEntry& e : entries)
        out += CsvField(e.pattern) + u',' + CsvField(e.note) + QStringLiteral("\r\n");
    return out.toUtf8();
}

// The watched files are built from m_folder, which must stay declared before them. Nothing is read
// until Load().
CallerLists::CallerLists(QString dataFolder)
    : m_folder(std::move(dataFolder)), m_blockedFile(m_folder + QStringLiteral("/Blocked.txt")),
      m_allowedFile(m_folder + QStringLiteral("/Allowed.txt"))
{
}

QString CallerLists::path(List list) const
{
    return list == List::Blocked ? m_blockedFile.path() : m_allowedFile.path();
}

void CallerLists::Load()
{
    for (List list : {List::Blocked, List::Allowed}) {
        // Emptied first, so a failed read cannot leave an earlier list in force. Refresh() does
        // not do this and keeps the former list when reading fails.
        file(list) = {};
        (void)read(list); // told through onRead
    }
}

void CallerLists::Refresh()
{
    for (List list : {List::Blocked, List::Allowed})
        if (watched(list).MayHaveChanged())
            (void)read(list); // told through onRead; a change tries again
}

Result CallerLists::read(List list)
{
    WatchedFile& watchedFile = watched(list);
    FileReadReport report{watchedFile.name(), {}, {}, false};
    QByteArray content;
    bool exists = false;
    const Result r = watchedFile.Read(content, exists);
    if (r) {
        // Replaced only after a successful read; on failure the list in memory is untouched and
        // the error goes both to onRead and to the caller.
        file(list) = ParseCallerList(content);
        report.skippedLines = file(list).unreadableLines;
        report.changedOnDisk = watchedFile.readFoundAnEdit();
    } else {
        report.error = r.error();
    }
    if (onRead &&
        (report.changedOnDisk || !report.error.isEmpty() || !report.skippedLines.isEmpty()))
        onRead(report);
    if (!r)
        return Result::failure(QStringLiteral("%1: %2").arg(watchedFile.path(), r.error()));
    return {};
}

Result CallerLists::change(List list, const std::function<Result(CallerListFile&)>& edit)
{
    // A file that cannot be read is not written over with what memory holds.
    if (watched(list).MayHaveChanged())
        if (Result reread = read(list); !reread)
            return reread;
    // The edit works on a copy. If the edit or the write fails, memory keeps the list it had
    // before the edit.
    CallerListFile changed = file(list);
    if (Result edited = edit(changed); !edited)
        return edited;
    if (Result written = watched(list).Write(SerializeCallerList(changed)); !written)
        return written;
    file(list) = std::move(changed);
    return {};
}

namespace {

Result NotAnEntry(const CallerListEntry& entry)
{
    return Result::failure(
        QStringLiteral("not a number, pattern or name: \"%1\"").arg(entry.pattern));
}

// The entry the window showed at `index`, found again in the list as it is now.
Result FindShown(const std::vector<CallerListEntry>& shown, int index,
                 const std::vector<CallerListEntry>& now, int& at)
{
    // The index is checked against the list as shown, because the reread list may be shorter or
    // longer.
    if (index < 0 || index >= static_cast<int>(shown.size()))
        return Result::failure(QStringLiteral("no entry %1").arg(index));
    at = FindSameEntry(shown, index, now);
    if (at < 0)
        return Result::failure(QStringLiteral("\"%1\" is no longer in the list")
                                   .arg(shown[static_cast<std::size_t>(index)].pattern));
    return {};
}

} // namespace

Result CallerLists::Add(List list, const CallerListEntry& entry)
{
    const std::optional<CallerListEntry> valid = ReadEntry(entry.pattern, entry.note);
    if (!valid)
        return NotAnEntry(entry);
    return change(list, [&](CallerListFile& f) {
        // Goes to the end without a check for duplicates. Order matters in the block list, where
        // Decide() reports the first match.
        f.entries.push_back(*valid);
        return Result{};
    });
}

Result CallerLists::Replace(List list, int index, const CallerListEntry& entry)
{
    const std::optional<CallerListEntry> valid = ReadEntry(entry.pattern, entry.note);
    if (!valid)
        return NotAnEntry(entry);
    // A copy, not a reference: change() may read the file again and replace the very entries the
    // index refers to.
    const std::vector<CallerListEntry> shown = entries(list);
    return change(list, [&](CallerListFile& f) {
        int at = -1;
        if (Result found = FindShown(shown, index, f.entries, at); !found)
            return found;
        f.entries[static_cast<std::size_t>(at)] = *valid;
        return Result{};
    });
}

Result CallerLists::Remove(List list, int index)
{
    const std::vector<CallerListEntry> shown = entries(list);
    return change(list, [&](CallerListFile& f) {
        int at = -1;
        if (Result found = FindShown(shown, index, f.entries, at); !found)
            return found;
        f.entries.erase(f.entries.begin() + at);
        return Result{};
    });
}

Result CallerLists::Import(List list, const QString& csvPath, int& added, int& skipped)
{
    // Both counts stay zero unless the new list has been written, so a failed import never reports
    // rows as added.
    added = skipped = 0;
    QFile f(csvPath);
    if (!f.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("%1: %2").arg(csvPath, f.errorString()));
    const CallerCsv csv = ParseCallerCsv(f.readAll());
    // All valid rows go in with one edit, so the file is written once and gets either all of them
    // or none.
    const Result imported = change(list, [&](CallerListFile& changed) {
        changed.entries.insert(changed.entries.end(), csv.entries.begin(), csv.entries.end());
        return Result{};
    });
    if (!imported)
        return imported;
    added = static_cast<int>(csv.entries.size());
    skipped = csv.skipped;
    return {};
}

Result CallerLists::Export(List list, const QString& csvPath) const
{
    // Takes the entries in memory; unreadable lines of the list file do not reach the CSV.
    return WriteFileAtomically(csvPath, SerializeCallerCsv(entries(list)));
}

CallerLists::Decision CallerLists::Decide(const CallerIdentity& caller, bool inPhoneBook) const
{
    // Checked before the block list, so a caller matching both lists gets through.
    if (inPhoneBook || Allows(caller))
        return {};
    for (const CallerListEntry& e : m_blocked.entries)
        if (PatternMatches(e.pattern, caller))
            return {true, e.pattern};
    return {};
}

bool CallerLists::Allows(const CallerIdentity& caller) const
{
    for (const CallerListEntry& e : m_allowed.entries)
        if (PatternMatches(e.pattern, caller))
            return true;
    return false;
}
