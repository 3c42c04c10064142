#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// What tells one version of a file from another without reading it. A file
// replaced by a rename has another inode; one written in place has another size,
// modification or status change time (nanoseconds, as the file system keeps them).
struct FileVersion {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    [[nodiscard]] static FileVersion Of(const QString& path);
    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// A data file the program holds in memory and rewrites while a person may edit it
// by hand. It remembers the version and the content it last read or wrote, so a
// change can first read again what was edited on disk meanwhile instead of
// writing over it, and the program's own writes are never taken for such an edit.
//
// File times advance in steps (a clock tick, on some file systems seconds): an
// edit in place of the same size within the step of the version seen leaves the
// same version. A version seen that young proves nothing, so the file may have
// changed until one is seen that is older than any step.
class WatchedFile {
public:
    explicit WatchedFile(QString path) : m_path(std::move(path)) {}

    [[nodiscard]] const QString& path() const { return m_path; }
    // The file's name without its folder, as the journal names it.
    [[nodiscard]] QString name() const;

    // The whole content, or its first `maxBytes` bytes when that is not negative.
    // A missing file is empty content and `exists` false; its absence is what is
    // remembered. After a failure (its reason, without the path) nothing is.
    [[nodiscard]] Result Read(QByteArray& content, bool& exists, qint64 maxBytes = -1);
    // True when the last Read found another content (or presence) than was known
    // from the Read or Write before it; false after the first reading.
    [[nodiscard]] bool readFoundAnEdit() const { return m_readFoundAnEdit; }
    // False only when the file on disk is known to be what was last read or
    // written here: true before that, and when it was created, deleted, replaced
    // or edited since, or when the version seen was too young to tell.
    [[nodiscard]] bool MayHaveChanged() const;
    // Replaces the file atomically (AtomicFile.h) and remembers what was written.
    [[nodiscard]] Result Write(const QByteArray& content);

private:
    void remember(const FileVersion& version, const QByteArray& content);

    QString m_path;
    bool m_known = false;
    FileVersion m_seen;
    QByteArray m_digest; // of the content read or written, to tell an edit from a touch
    bool m_seenYoung = false;
    bool m_readFoundAnEdit = false;
};

// Where the entry that stood at `index` of `before` stands in `after`, a fresh
// reading of the same list: the same entry counted among its equals, so that of
// two equal entries the one that was pointed at is found. The last of its equals
// when fewer remain; -1 when it is gone or `index` is outside `before`.
template <typename List>
[[nodiscard]] int FindSameEntry(const List& before, int index, const List& after)
{
    if (index < 0 || index >= static_cast<int>(before.size()))
        return -1;
    const auto& wanted = before[index];
    int equalsBefore = 0;
    for (int i = 0; i < index; ++i)
        if (before[i] == wanted)
            ++equalsBefore;
    int found = -1;
    for (int i = 0; i < static_cast<int>(after.size()); ++i) {
        if (!(after[i] == wanted))
            continue;
        found = i;
        if (equalsBefore-- == 0)
            break;
    }
    return found;
}
