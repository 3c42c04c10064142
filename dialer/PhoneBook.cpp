#include "dialer/PhoneBook.h"

#include "base/Diagnostic.h"

#include "base/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

constexpr qint64 kReadBytes = qint64(kPhoneBookCapacity) * kPhoneBookRecordBytes;

QString DecodeField(const QByteArray& field)
{
    const qsizetype end = field.indexOf('\0');
    QString text = QString::fromUtf8(end < 0 ? field : field.left(end));
    // A control character would reach a list, the journal or a terminal as a
    // command (line breaks, escape sequences): it shows as a replacement.
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return text;
}

// Text as the phone book window writes it: UTF-8 up to the first zero byte,
// without control characters.
bool IsText(const QByteArray& field)
{
    const qsizetype end = field.indexOf('\0');
    const QByteArray bytes = end < 0 ? field : field.left(end);
    const QString text = QString::fromUtf8(bytes);
    return text.toUtf8() == bytes && std::none_of(text.begin(), text.end(), [](QChar c) {
               return c.category() == QChar::Other_Control;
           });
}

QString TrimBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return text.mid(from, to - from);
}

} // namespace

QByteArray PhoneBookField(const QString& text, int widthBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > widthBytes) {
        qsizetype cut = widthBytes;
        // A byte 10xxxxxx continues a sequence: the character it belongs to does
        // not fit and goes whole.
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return bytes.leftJustified(widthBytes, ' ');
}

PhoneBookEntry PhoneBookEntry::make(const QString& name, const QString& tele)
{
    PhoneBookEntry e;
    e.name = PhoneBookField(name, kPhoneBookNameBytes);
    e.tele = PhoneBookField(tele, kPhoneBookTeleBytes);
    return e;
}

PhoneBookEntry PhoneBookEntry::fromRecord(QByteArrayView record)
{
    QByteArray bytes =
        record.first(std::min<qsizetype>(record.size(), kPhoneBookRecordBytes)).toByteArray();
    bytes.append(kPhoneBookRecordBytes - bytes.size(), '\0');
    PhoneBookEntry e;
    e.name = bytes.first(kPhoneBookNameBytes);
    e.tele = bytes.sliced(kPhoneBookNameBytes, kPhoneBookTeleBytes);
    return e;
}

QByteArray PhoneBookEntry::toRecord() const
{
    QByteArray record = name + tele;
    record.append(kPhoneBookRecordBytes - record.size(), '\0');
    return record;
}

QString PhoneBookEntry::listName() const
{
    return DecodeField(name);
}

QString PhoneBookEntry::listTele() const
{
    return DecodeField(tele);
}

QString PhoneBookEntry::nameText() const
{
    return TrimBlanks(listName());
}

QString PhoneBookEntry::teleText() const
{
    return TrimBlanks(listTele());
}

PhoneBookTable ParsePhoneBook(QByteArrayView content)
{
    PhoneBookTable table{};
    for (int i = 0; i < kPhoneBookCapacity; ++i) {
        const qsizetype at = qsizetype(i) * kPhoneBookRecordBytes;
        if (at >= content.size())
            break;
        table[static_cast<std::size_t>(i)] = PhoneBookEntry::fromRecord(content.sliced(at).first(
            std::min<qsizetype>(kPhoneBookRecordBytes, content.size() - at)));
    }
    return table;
}

QByteArray SerializePhoneBook(const std::vector<PhoneBookEntry>& entries)
{
    QByteArray out;
    out.reserve(qsizetype(entries.size()) * kPhoneBookRecordBytes);
    for (const PhoneBookEntry& e : entries)
        out += e.toRecord();
    return out;
}

void PhoneBook::LoadPhoneBook()
{
    QByteArray content;
    bool exists = false;
    // A reading of its own: the table's, not the window's list.
    WatchedFile file(m_path);
    // Only the records that are ever read: a file of any size costs 38400 bytes.
    if (const Result r = file.Read(content, exists, kReadBytes); !r) {
        qWarning("Phone book not loaded: %s: %s", qUtf8Printable(m_path),
                 qUtf8Printable(r.error()));
        return;
    }
    if (!exists)
        return;
    m_table = ParsePhoneBook(content);
    // Bytes that are not text (another program's file, a damaged copy) show as
    // replacement characters and match no caller: say which records, once.
    int notText = 0;
    int first = 0;
    for (int i = 0; i < kPhoneBookCapacity; ++i) {
        const PhoneBookEntry& e = m_table[static_cast<std::size_t>(i)];
        if (e.present() && !(IsText(e.name) && IsText(e.tele)) && notText++ == 0)
            first = i + 1;
    }
    if (notText > 0)
        WriteDiagnostic(
            QStringLiteral("%1: %2 of its records hold bytes that are not text (the first is "
                           "record %3); they show with replacement characters")
                .arg(m_path)
                .arg(notText)
                .arg(first));
    // Entries past the 300th can never be looked up: say so, naming the file.
    const qint64 size = QFileInfo(m_path).size();
    if (size > kReadBytes)
        WriteDiagnostic(QStringLiteral("%1 holds %2 bytes; only its first %3 records are read")
                            .arg(m_path)
                            .arg(size)
                            .arg(kPhoneBookCapacity));
}

QStringList PhoneBook::FindNames(const QString& callerNumber) const
{
    QStringList names;
    for (const PhoneBookEntry& e : m_table)
        if (e.present() && e.teleText() == callerNumber)
            names << e.nameText();
    return names;
}

Result PhoneBook::ReadEntries(std::vector<PhoneBookEntry>& entries)
{
    entries.clear();
    m_listed.clear();
    m_listedKnown = false;
    QByteArray content;
    bool exists = false;
    if (Result r = m_file.Read(content, exists, kReadBytes); !r)
        return Result::failure(m_path + QStringLiteral(": ") + r.error());
    for (const PhoneBookEntry& e : ParsePhoneBook(content))
        if (e.present())
            entries.push_back(e);
    m_listed = entries;
    m_listedKnown = true;
    return {};
}

Result PhoneBook::change(const std::function<Result(std::vector<PhoneBookEntry>&)>& edit)
{
    if (!m_listedKnown || m_file.MayHaveChanged()) {
        std::vector<PhoneBookEntry> now;
        if (Result r = ReadEntries(now); !r)
            return r;
    }
    std::vector<PhoneBookEntry> entries = m_listed;
    if (Result edited = edit(entries); !edited)
        return edited;
    if (Result r = m_file.Write(SerializePhoneBook(entries)); !r)
        return Result::failure(m_path + QStringLiteral(": ") + r.error());
    m_listed = std::move(entries);
    return {};
}

Result PhoneBook::AddEntry(const QString& name, const QString& tele)
{
    return change([&](std::vector<PhoneBookEntry>& entries) {
        if (entries.size() >= std::size_t(kPhoneBookCapacity))
            return Result::failure(QStringLiteral("The phone book is full: it holds %1 entries.")
                                       .arg(kPhoneBookCapacity));
        entries.push_back(PhoneBookEntry::make(name, tele));
        return Result{};
    });
}

Result PhoneBook::DeleteEntry(int index)
{
    // Without a list shown, the index is one of the file as it is.
    const bool listed = m_listedKnown;
    const std::vector<PhoneBookEntry> shown = m_listed;
    return change([&](std::vector<PhoneBookEntry>& entries) {
        const int at = listed ? FindSameEntry(shown, index, entries)
                              : (index >= 0 && std::size_t(index) < entries.size() ? index : -1);
        if (at < 0 && listed && index >= 0 && std::size_t(index) < shown.size())
            return Result::failure(QStringLiteral("\"%1\" is no longer in the phone book.")
                                       .arg(shown[std::size_t(index)].nameText()));
        if (at < 0)
            return Result::failure(QStringLiteral("No phone book entry %1.").arg(index + 1));
        entries.erase(entries.begin() + at);
        return Result{};
    });
}
