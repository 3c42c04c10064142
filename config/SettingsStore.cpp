#include "config/SettingsStore.h"

#include "app/AtomicFile.h"
#include "app/NumericText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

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

void warn(const QString& text)
{
    const QByteArray line = "Parlowin: " + text.toUtf8() + "\n";
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

} // namespace

SettingsFileContent ParseSettingsFile(const QByteArray& raw)
{
    SettingsFileContent content;
    std::vector<SettingsSection>& sections = content.sections;
    int& badLine = content.badLine;
    // Editors on other systems start a UTF-8 file with a byte order mark; the
    // file is still ours and must not be set aside for it.
    const QByteArray body = raw.startsWith("\xEF\xBB\xBF") ? raw.mid(3) : raw;
    const QString text = QString::fromUtf8(body);
    if (text.toUtf8() != body || body.contains('\0'))
        badLine = 1;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size() && badLine == 0; ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']') || line.size() < 3) {
                badLine = i + 1;
                break;
            }
            sections.push_back({line.mid(1, line.size() - 2), {}});
            continue;
        }
        const int eq = line.indexOf(u'=');
        QString value;
        if (eq <= 0 || sections.empty() || !unescape(line.mid(eq + 1), value)) {
            badLine = i + 1;
            break;
        }
        const QString key = line.left(eq);
        auto& entries = sections.back().entries;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const SettingsEntry& e) { return sameName(e.key, key); });
        if (it != entries.end())
            it->value = value;
        else
            entries.push_back({key, value});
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
        warn(QStringLiteral("cannot read the settings file %1: %2; using defaults")
                 .arg(m_path, file.errorString()));
        return;
    }
    const QByteArray raw = file.readAll();
    file.close();

    SettingsFileContent content = ParseSettingsFile(raw);
    const int badLine = content.badLine;
    if (badLine == 0) {
        m_sections = std::move(content.sections);
        return;
    }
    const QString aside = m_path + QStringLiteral(".corrupt-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const bool moved = QFile::rename(m_path, aside);
    warn(QStringLiteral("the settings file %1 cannot be read (line %2); %3, starting on defaults")
             .arg(m_path)
             .arg(badLine)
             .arg(moved ? QStringLiteral("kept as ") + aside
                        : QStringLiteral("it could not be moved aside")));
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
    m_lastWriteError = WriteFileAtomically(m_path, FormatSettingsFile(m_sections));
    // The journal speaks only of values that reached the file: after a failed
    // write its lines are dropped with the values they describe.
    std::vector<QByteArray> lines;
    lines.swap(m_pendingJournal);
    if (!m_lastWriteError.isEmpty()) {
        if (!m_reportedWriteError) {
            m_reportedWriteError = true;
            warn(QStringLiteral("cannot write the settings file %1: %2")
                     .arg(m_path, m_lastWriteError));
        }
        return;
    }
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
    if (section != QStringLiteral("Data"))
        m_pendingJournal.push_back((section + u'@' + key + u'@' + value).toUtf8() + "\r\n");
    WriteSetting(section, key, value);
}

void SettingsStore::SaveConfig(const QString& section, const QString& key, double value)
{
    SaveConfig(section, key, NumberText(value));
}
