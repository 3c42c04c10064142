#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

// One section of a settings file: its keys in file order.
struct SettingsEntry {
    QString key;
    QString value;
};
struct SettingsSection {
    QString name;
    std::vector<SettingsEntry> entries;
};

struct SettingsFileContent {
    std::vector<SettingsSection> sections; // in file order
    // Lines that are neither a header, a key nor a comment (1-based), skipped as
    // INI readers do; keys under a header that cannot be read are skipped too.
    std::vector<int> skippedLines;
    bool anyRead = false; // a header or a key was read
};
// Reads the bytes of a settings file. A key given twice in a section keeps its
// last value.
SettingsFileContent ParseSettingsFile(const QByteArray& raw);
// A settings file holding a password (a key "Password..." with a value) is made
// readable and writable by its owner only.
void KeepPrivateIfSecret(const QString& path, const std::vector<SettingsSection>& sections);
// The bytes of the settings file that holds `sections`.
QByteArray FormatSettingsFile(const std::vector<SettingsSection>& sections);

// The per-user settings store: sections of keys with text values in one
// INI-style file. Section and key names compare without regard to case; the
// spelling of the first write is kept in the file.
//
// Every write replaces the file atomically. A line that is neither a section
// header, a key=value pair nor a comment is skipped, and so are keys under a
// header that cannot be read; the rest loads, the file stays in place (the next
// write leaves the skipped lines out), a copy of it as found is kept beside it
// (".corrupt-<yyyyMMdd-hhmmss>", one per damaged content) and one line on
// standard error names both. A file of which no line can be read is renamed
// aside under that name instead, reported once, and the store starts empty, so
// the program runs on defaults.
class SettingsStore {
public:
    // settingsPath: the INI file; journalPath: settings.txt of the data folder.
    SettingsStore(QString settingsPath, QString journalPath);

    // The stored value, or `defaultValue` when the section or key does not exist.
    // Never creates anything.
    QString ReadSetting(const QString& section, const QString& key,
                        const QString& defaultValue = {}) const;
    // Stores the value, creating the section when needed. No journal line.
    void WriteSetting(const QString& section, const QString& key, const QString& value);
    // Stores like WriteSetting, then appends "section@key@value" + CR LF to the
    // journal unless the section is exactly "Data". Numbers are written in plain
    // decimal, without a decimal point when whole. No line is appended when the
    // settings file could not be written; inside a batch the lines are appended
    // at endBatch, once the values are on disk.
    void SaveConfig(const QString& section, const QString& key, const QString& value);
    void SaveConfig(const QString& section, const QString& key, double value);
    void SaveConfig(const QString& section, const QString& key, int value)
    {
        SaveConfig(section, key, static_cast<double>(value));
    }

    // Writes between beginBatch and the matching endBatch reach the file once, at
    // endBatch: a caller that stores many keys pays one atomic rewrite, not one each.
    void beginBatch() { ++m_batchDepth; }
    void endBatch();

    // Told once when the file cannot be written (and again after a write that
    // worked): the journal says so, as standard error does. Set by the assembly.
    std::function<void(const QString& path, const QString& why)> writeFailed;

    // Empty when the last write reached the disk, else why it did not.
    const QString& lastWriteError() const { return m_lastWriteError; }
    // The same as a result, for a caller that reports what it stored.
    Result lastWrite() const
    {
        return m_lastWriteError.isEmpty() ? Result{} : Result::failure(m_lastWriteError);
    }
    const QString& settingsPath() const { return m_path; }

private:
    using Entry = SettingsEntry;
    using Section = SettingsSection;

    void load();
    void save();
    void appendJournal(const std::vector<QByteArray>& lines);
    const Section* findSection(const QString& name) const;

    QString m_path;
    QString m_journalPath;
    std::vector<Section> m_sections;
    QString m_lastWriteError;
    bool m_reportedWriteError = false;
    int m_batchDepth = 0;
    bool m_batchDirty = false;
    // Journal lines of SaveConfig calls whose values are not yet on disk.
    std::vector<QByteArray> m_pendingJournal;
};
