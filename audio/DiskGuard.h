#pragma once

#include "base/Clock.h"
#include "base/FreeSpace.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

struct Core;
class SettingsStore;

namespace diskspace {

// The limits of the section "Care" in megabytes (2^20 bytes): FreeWarnMB=,
// FreeStopMB=, FreeMinMB=. A value that is not a whole number of 0 or more keeps
// its default; 0 turns a limit off.
struct Limits {
    std::int64_t warnMB = 500;
    std::int64_t stopMB = 100;
    std::int64_t minMB = 20;
};
Limits ReadLimits(const SettingsStore& settings);

// How much room the recordings have: below warn Low, below stop Stop (no more
// conversations), below min Minimum (the announcement only).
enum class Level { Plenty, Low, Stop, Minimum };
Level LevelOf(std::int64_t freeBytes, const Limits& limits);
// Whether a call of recording kind `kind` ("A" a message, "M" and "O"
// conversations) is recorded at `level`.
bool Records(Level level, const QString& kind);

// "734 MB", "12.5 GB": megabytes below 10 GB, else gigabytes to a tenth.
QString SizeText(std::int64_t bytes);

} // namespace diskspace

// Watches the free space of the recording folder's and the capture folder's
// file systems, before every recording and once a minute (on the core's clock),
// and decides what may be recorded. Each change of level is journaled once;
// one for the worse also shows a notification and sends a mail (at most one a
// day, where mail is set up). UI thread only.
class DiskGuard {
public:
    static constexpr int kCheckMs = 60000;
    // How often the recording folder is listed again for what its files take.
    static constexpr std::int64_t kSizeEveryMs = 30 * 60000;

    explicit DiskGuard(Core& core);
    ~DiskGuard();

    // Measures now; the new level.
    diskspace::Level check();
    // Before a recording of `kind` on `line`: false, with the journal's reason,
    // when the disk has no room for it.
    [[nodiscard]] bool allowsRecording(int line, const QString& kind);
    // After the greeting of an answered call: true, journaled, when the call
    // gets the announcement only.
    [[nodiscard]] bool announceOnly(int line);

    diskspace::Level level() const { return m_level; }
    // The free space of the fuller of the two file systems, -1 before the first
    // measurement; and that file system's folder.
    std::int64_t freeBytes() const { return m_freeBytes; }
    const QString& fullestFolder() const { return m_fullestFolder; }
    // What the files of the recording folder take, as last listed (at the
    // first check, then every kSizeEveryMs).
    std::int64_t recordingsBytes() const { return m_recordingsBytes; }
    // "Free 1234 MB, recordings 56 MB" in the interface language (SizeText); empty before
    // the first measurement.
    QString statusText() const;

    // Measures a folder's file system; tests replace it.
    std::function<ResultOr<std::int64_t>(const QString& folder)> measure = FreeBytesOf;
    // Set by the assembly; nothing happens when empty. `notify`: the desktop
    // notification; `mail`: a mail (only when mail is set up).
    std::function<void(const QString& summary, const QString& body)> notify;
    std::function<void(const QString& subject, const QString& body)> mail;
    // The numbers changed: the status row and the pages show them again.
    std::function<void()> changed;

private:
    void tell(diskspace::Level from, diskspace::Level to, const diskspace::Limits& limits);
    QString freeMBText() const;

    Core& m_core;
    std::unique_ptr<Timer> m_timer;
    diskspace::Level m_level = diskspace::Level::Plenty;
    std::int64_t m_freeBytes = -1;
    QString m_fullestFolder;
    std::int64_t m_recordingsBytes = 0;
    std::int64_t m_sizedAtMs = -1;
    QString m_sizedFolder;
    QDate m_mailedOn;
};
