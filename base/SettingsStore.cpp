#include "base/SettingsStore.h"

#include "base/AtomicFile.h"
#include "base/Diagnostic.h"
#include "base/NumericText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qsizetype kMaxLineBytes = 64 * 1024;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Values are free text (folders may hold '=', '[' or a newline), so the file
// escapes backslash, CR and LF; everything else is kept as UTF-8.
QString escape(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (QChar c : v) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

bool unescape(const QString& v, QString& out)
{
    out.clear();
    for (int i = 0; i < v.size(); ++i) {
        if (v[i] != u'\\') {
            out += v[i];
            continue;
        }
        if (++i >= v.size())
            return false;
        if (v[i] == u'\\')
            out += u'\\';
        else if (v[i] == u'n')
            out += u'\n';
        else if (v[i] == u'r')
            out += u'\r';
        else
            return false;
    }
    return true;
}

QString copyTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

// "line 3 cannot be read and is skipped", or the first few of several.
QString skippedText(const std::vector<int>& lines)
{
    if (lines.size() == 1)
        return QStringLiteral("line %1 cannot be read and is skipped").arg(lines.front());
    constexpr size_t kNamed = 5;
    QStringList numbers;
    for (size_t k = 0; k < lines.size() && k < kNamed; ++k)
        numbers << QString::number(lines[k]);
    if (lines.size() > kNamed)
        numbers << QStringLiteral("%1 more").arg(lines.size() - kNamed);
    return QStringLiteral("lines %1 cannot be read and are skipped").arg(numbers.join(u", "));
}

// A copy of the file as found, beside it. Until a save rewrites the file every
// start finds the same damage: a copy of these very bytes from an earlier start
// serves, rather than one more per start. Empty (and `why` set) when none could
// be made.
QString keepCopy(const QString& path, const QByteArray& raw, QString& why)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QStringList earlier =
        folder.entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files, QDir::Name);
    for (const QString& name : earlier) {
        QFile f(folder.filePath(name));
        if (f.size() == raw.size() && f.open(QIODevice::ReadOnly) && f.readAll() == raw)
            return f.fileName();
    }
    const QString copy = path + QStringLiteral(".corrupt-") + copyTime();
    // Another damaged file kept within the same second is not overwritten.
    if (QFileInfo::exists(copy)) {
        why = QStringLiteral("%1 already exists").arg(copy);
        return {};
    }
    const Result kept = WriteFileAtomically(copy, raw);
    why = kept.error();
    return kept ? copy : QString();
}

} // namespace

void KeepPrivateIfSecret(const QString& path, const std::vector<SettingsSection>& sections)
{
    bool secret = false;
    for (const SettingsSection& section : sections)
        for (const SettingsEntry& e : section.entries)
            // The remote access PIN's hash too: it is guessed faster than a password's.
            secret = secret || ((e.key.startsWith(QLatin1String("Password"), Qt::CaseInsensitive) ||
                                 (section.name == QLatin1String("Remote") && e.key == "Pin")) &&
                                !e.value.isEmpty());
    if (!secret)
        return;
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (QFile::permissions(path) & others)
        (void)QFile::setPermissions(path, ownerOnly);
}

SettingsFileContent ParseSettingsFile(const QByteArray& raw)
{
    SettingsFileContent content;
    std::vector<SettingsSection>& sections = content.sections;
    // Lines that are neither a header, a key nor a comment are skipped, as INI
    // readers do: one damaged line (an editor's slip, a few bytes of another
    // file) must not cost every other setting.
    std::vector<int>& skipped = content.skippedLines;
    // False before the first header and under one that cannot be read: keys
    // there belong to no section we know, and given to the one before they
    // would change its values.
    bool inSection = false;
    // Editors on other systems start a UTF-8 file with a byte order mark; the
    // file is still ours and must not be set aside for it.
    const QByteArray body = raw.startsWith("\xEF\xBB\xBF") ? raw.mid(3) : raw;
    const QList<QByteArray> lines = body.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray bytes = lines[i];
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // No setting is anywhere near this long (a folder path is at most 4 KiB);
        // a line that is, is damage, and kept it would be rewritten at every save.
        if (bytes.size() > kMaxLineBytes) {
            skipped.push_back(i + 1);
            continue;
        }
        // Decoded per line: no UTF-8 sequence holds a newline byte.
        const QString line = QString::fromUtf8(bytes);
        const bool isText = line.toUtf8() == bytes && !bytes.contains('\0');
        if (isText && (line.trimmed().isEmpty() || line.startsWith(u';') || line.startsWith(u'#')))
            continue;
        if (isText && line.startsWith(u'[')) {
            inSection = line.endsWith(u']') && line.size() >= 3;
            if (!inSection) {
                skipped.push_back(i + 1);
                continue;
            }
            sections.push_back({line.mid(1, line.size() - 2), {}});
            content.anyRead = true;
            continue;
        }
        const int eq = isText ? line.indexOf(u'=') : -1;
        QString value;
        if (eq <= 0 || !inSection || !unescape(line.mid(eq + 1), value)) {
            skipped.push_back(i + 1);
            continue;
        }
        const QString key = line.left(eq);
        auto& entries = sections.back().entries;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const SettingsEntry& e) { return sameName(e.key, key); });
        if (it != entries.end())
            it->value = value;
        else
            entries.push_back({key, value});
        content.anyRead = true;
    }
    return content;
}

QByteArray FormatSettingsFile(const std::vector<SettingsSection>& sections)
{
    QByteArray out;
    for (const auto& s : sections) {
        out += '[' + s.name.toUtf8() + "]\n";
        for (const auto& e : s.entries)
            out += e.key.toUtf8() + '=' + escape(e.value).toUtf8() + '\n';
        out += '\n';
    }
    return out;
}

SettingsStore::SettingsStore(QString settingsPath, QString journalPath)
    : m_path(std::move(settingsPath)), m_journalPath(std::move(journalPath))
{
    load();
}

void SettingsStore::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        WriteDiagnostic(QStringLiteral("cannot read the settings file %1: %2; using defaults")
                            .arg(m_path, file.errorString()));
        return;
    }
    const QByteArray raw = file.readAll();
    file.close();

    SettingsFileContent content = ParseSettingsFile(raw);
    KeepPrivateIfSecret(m_path, content.sections);
    const std::vector<int>& skipped = content.skippedLines;
    if (skipped.empty()) {
        m_sections = std::move(content.sections);
        return;
    }
    if (!content.anyRead) {
        // Nothing in it is ours: set it aside whole, so the next save does not
        // overwrite what it was.
        const QString aside = m_path + QStringLiteral(".corrupt-") + copyTime();
        const bool moved = QFile::rename(m_path, aside);
        WriteDiagnostic(
            QStringLiteral("the settings file %1 cannot be read (line %2); %3, starting on "
                           "defaults")
                .arg(m_path)
                .arg(skipped.front())
                .arg(moved ? QStringLiteral("kept as ") + aside
                           : QStringLiteral("it could not be moved aside")));
        return;
    }
    m_sections = std::move(content.sections);
    // The file stays in place (the next save rewrites it without the skipped
    // lines); the copy keeps what they said.
    QString why;
    const QString copy = keepCopy(m_path, raw, why);
    WriteDiagnostic(QStringLiteral("the settings file %1: %2; %3")
                        .arg(m_path, skippedText(skipped),
                             copy.isEmpty()
                                 ? QStringLiteral("no copy of it could be kept: ") + why
                                 : QStringLiteral("the file as found is kept as ") + copy));
}

const SettingsStore::Section* SettingsStore::findSection(const QString& name) const
{
    for (const auto& s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

QString SettingsStore::ReadSetting(const QString& section, const QString& key,
                                   const QString& defaultValue) const
{
    const Section* s = findSection(section);
    if (!s)
        return defaultValue;
    for (const auto& e : s->entries)
        if (sameName(e.key, key))
            return e.value;
    return defaultValue;
}

void SettingsStore::WriteSetting(const QString& section, const QString& key, const QString& value)
{
    Section* s = const_cast<Section*>(findSection(section));
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    auto it = std::find_if(s->entries.begin(), s->entries.end(),
                           [&](const Entry& e) { return sameName(e.key, key); });
    if (it != s->entries.end())
        it->value = value;
    else
        s->entries.push_back({key, value});
    save();
}

void SettingsStore::endBatch()
{
    if (m_batchDepth > 0 && --m_batchDepth == 0 && m_batchDirty) {
        m_batchDirty = false;
        save();
    }
}

void SettingsStore::save()
{
    if (m_batchDepth > 0) {
        m_batchDirty = true;
        return;
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_lastWriteError = WriteFileAtomically(m_path, FormatSettingsFile(m_sections)).error();
    if (m_lastWriteError.isEmpty())
        KeepPrivateIfSecret(m_path, m_sections);
    // The journal speaks only of values that reached the file: after a failed
    // write its lines are dropped with the values they describe.
    std::vector<QByteArray> lines;
    lines.swap(m_pendingJournal);
    if (!m_lastWriteError.isEmpty()) {
        if (!m_reportedWriteError) {
            m_reportedWriteError = true;
            WriteDiagnostic(QStringLiteral("cannot write the settings file %1: %2")
                                .arg(m_path, m_lastWriteError));
            if (writeFailed)
                writeFailed(m_path, m_lastWriteError);
        }
        return;
    }
    // Written again: a later failure is news again.
    m_reportedWriteError = false;
    appendJournal(lines);
}

void SettingsStore::appendJournal(const std::vector<QByteArray>& lines)
{
    if (lines.empty())
        return;
    // Opened and closed per write so the journal is never held open between
    // writes. A journal that cannot be opened (read-only data folder) loses the
    // lines only; the values are already stored.
    QFile journal(m_journalPath);
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QByteArray all;
    for (const QByteArray& line : lines)
        all += line;
    // One write per call, so a crash leaves whole lines behind.
    journal.write(all);
    journal.close();
}

void SettingsStore::SaveConfig(const QString& section, const QString& key, const QString& value)
{
    // Queued before the store so that the save which stores the value (at once,
    // or at the end of a batch) also writes its line, and only when it succeeded.
    // A password is never written anywhere but the settings file itself.
    const QString shown = key.startsWith(QLatin1String("Password"), Qt::CaseInsensitive)
                              ? QStringLiteral("********")
                              : value;
    if (section != QStringLiteral("Data"))
        m_pendingJournal.push_back((section + u'@' + key + u'@' + shown).toUtf8() + "\r\n");
    WriteSetting(section, key, value);
}

void SettingsStore::SaveConfig(const QString& section, const QString& key, double value)
{
    SaveConfig(section, key, NumberText(value));
}
