#include "rules/CallerLists.h"

#include "base/AtomicFile.h"

#include <QFile>
#include <QStringDecoder>

#include <optional>

namespace {

// Far longer than any number, name or note a person types; a longer line is junk.
constexpr qsizetype kMaxLineBytes = 1000;

bool HasControl(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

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
    if (decode.hasError())
        return std::nullopt;
    return text;
}

// The fields of one CSV record starting at `at`, which moves past it.
QStringList CsvRecord(const QString& text, qsizetype& at)
{
    QStringList fields;
    QString field;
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
            ++at;
            break;
        } else if (c != u'\r') {
            field += c;
        }
    }
    fields << field;
    return fields;
}

QString CsvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

CallerListFile ParseCallerList(const QByteArray& content)
{
    CallerListFile file;
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    int number = 0;
    for (const QByteArray& raw : lines) {
        ++number;
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.trimmed().isEmpty())
            continue;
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
    QString text = QString::fromUtf8(content);
    if (text.startsWith(QChar(0xFEFF))) // a spreadsheet's byte order mark
        text.remove(0, 1);
    qsizetype at = 0;
    bool first = true;
    while (at < text.size()) {
        const QStringList fields = CsvRecord(text, at);
        const bool heading = first && fields.front().trimmed().compare(QLatin1String("pattern"),
                                                                       Qt::CaseInsensitive) == 0;
        first = false;
        if (heading || (fields.size() == 1 && fields.front().trimmed().isEmpty()))
            continue;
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
    QString out = QStringLiteral("pattern,note\r\n");
    for (const CallerListEntry& e : entries)
        out += CsvField(e.pattern) + u',' + CsvField(e.note) + QStringLiteral("\r\n");
    return out.toUtf8();
}

CallerLists::CallerLists(QString dataFolder) : m_folder(std::move(dataFolder)) {}

QString CallerLists::path(List list) const
{
    return m_folder + (list == List::Blocked ? QStringLiteral("/Blocked.txt")
                                             : QStringLiteral("/Allowed.txt"));
}

QStringList CallerLists::Load()
{
    QStringList problems;
    for (List list : {List::Blocked, List::Allowed}) {
        QFile f(path(list));
        CallerListFile loaded;
        if (f.open(QIODevice::ReadOnly)) {
            loaded = ParseCallerList(f.readAll());
        } else if (f.exists()) {
            problems << QStringLiteral("%1: %2").arg(f.fileName(), f.errorString());
        }
        if (!loaded.unreadableLines.isEmpty()) {
            QStringList numbers;
            for (int n : loaded.unreadableLines)
                numbers << QString::number(n);
            problems << QStringLiteral("%1: lines %2").arg(f.fileName(), numbers.join(u','));
        }
        file(list) = std::move(loaded);
    }
    return problems;
}

Result CallerLists::write(List list, const CallerListFile& changed)
{
    if (Result written = WriteFileAtomically(path(list), SerializeCallerList(changed)); !written)
        return written;
    file(list) = changed;
    return {};
}

Result CallerLists::Add(List list, const CallerListEntry& entry)
{
    const std::optional<CallerListEntry> valid = ReadEntry(entry.pattern, entry.note);
    if (!valid)
        return Result::failure(
            QStringLiteral("not a number, pattern or name: \"%1\"").arg(entry.pattern));
    CallerListFile changed = file(list);
    changed.entries.push_back(*valid);
    return write(list, changed);
}

Result CallerLists::Replace(List list, int index, const CallerListEntry& entry)
{
    const std::optional<CallerListEntry> valid = ReadEntry(entry.pattern, entry.note);
    if (!valid)
        return Result::failure(
            QStringLiteral("not a number, pattern or name: \"%1\"").arg(entry.pattern));
    CallerListFile changed = file(list);
    if (index < 0 || index >= static_cast<int>(changed.entries.size()))
        return Result::failure(QStringLiteral("no entry %1").arg(index));
    changed.entries[static_cast<std::size_t>(index)] = *valid;
    return write(list, changed);
}

Result CallerLists::Remove(List list, int index)
{
    CallerListFile changed = file(list);
    if (index < 0 || index >= static_cast<int>(changed.entries.size()))
        return Result::failure(QStringLiteral("no entry %1").arg(index));
    changed.entries.erase(changed.entries.begin() + index);
    return write(list, changed);
}

Result CallerLists::Import(List list, const QString& csvPath, int& added, int& skipped)
{
    added = skipped = 0;
    QFile f(csvPath);
    if (!f.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("%1: %2").arg(csvPath, f.errorString()));
    const CallerCsv csv = ParseCallerCsv(f.readAll());
    CallerListFile changed = file(list);
    changed.entries.insert(changed.entries.end(), csv.entries.begin(), csv.entries.end());
    if (Result written = write(list, changed); !written)
        return written;
    added = static_cast<int>(csv.entries.size());
    skipped = csv.skipped;
    return {};
}

Result CallerLists::Export(List list, const QString& csvPath) const
{
    return WriteFileAtomically(csvPath, SerializeCallerCsv(entries(list)));
}

CallerLists::Decision CallerLists::Decide(const CallerIdentity& caller, bool inPhoneBook) const
{
    if (inPhoneBook)
        return {};
    for (const CallerListEntry& e : m_allowed.entries)
        if (PatternMatches(e.pattern, caller))
            return {};
    for (const CallerListEntry& e : m_blocked.entries)
        if (PatternMatches(e.pattern, caller))
            return {true, e.pattern};
    return {};
}
