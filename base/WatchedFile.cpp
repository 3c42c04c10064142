#include "base/WatchedFile.h"

#include "base/AtomicFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <time.h>

namespace {

// Longer than the time step of any file system the data folder may be on (two
// seconds on FAT).
constexpr std::int64_t kTimeStepNs = 2'000'000'000;

std::int64_t Nanoseconds(const struct timespec& t)
{
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The file system stamps files with the real time, whatever clock the program
// runs its timers on; so a file's age is measured on the real time too.
std::int64_t RealTimeNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

QByteArray Digest(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

} // namespace

FileVersion FileVersion::Of(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    FileVersion v;
    v.exists = true;
    v.device = static_cast<std::uint64_t>(st.st_dev);
    v.inode = static_cast<std::uint64_t>(st.st_ino);
    v.size = static_cast<std::int64_t>(st.st_size);
    v.modifiedNs = Nanoseconds(st.st_mtim);
    v.changedNs = Nanoseconds(st.st_ctim);
    return v;
}

QString WatchedFile::name() const
{
    return QFileInfo(m_path).fileName();
}

void WatchedFile::remember(const FileVersion& version, const QByteArray& content)
{
    m_known = true;
    m_seen = version;
    m_digest = version.exists ? Digest(content) : QByteArray();
    m_seenYoung = version.exists &&
                  RealTimeNs() - std::max(version.modifiedNs, version.changedNs) < kTimeStepNs;
}

Result WatchedFile::Read(QByteArray& content, bool& exists, qint64 maxBytes)
{
    const bool knewBefore = m_known;
    const bool existedBefore = m_seen.exists;
    const QByteArray digestBefore = m_digest;
    m_readFoundAnEdit = false;
    content.clear();
    // Taken before the content: an edit while reading makes the next look at the
    // file see another version and read it again.
    const FileVersion version = FileVersion::Of(m_path);
    exists = version.exists;
    if (exists) {
        QFile file(m_path);
        const bool opened = file.open(QIODevice::ReadOnly);
        if (opened)
            content = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
        if (!opened || file.error() != QFileDevice::NoError) {
            // Nothing is known of a file that could not be read: the next change
            // must try again rather than write over it.
            m_known = false;
            content.clear();
            return Result::failure(file.errorString());
        }
    }
    remember(version, content);
    m_readFoundAnEdit = knewBefore && (existedBefore != exists || digestBefore != m_digest);
    return {};
}

bool WatchedFile::MayHaveChanged() const
{
    return !m_known || m_seenYoung || FileVersion::Of(m_path) != m_seen;
}

Result WatchedFile::Write(const QByteArray& content)
{
    if (Result written = WriteFileAtomically(m_path, content); !written)
        return written;
    remember(FileVersion::Of(m_path), content);
    return {};
}
