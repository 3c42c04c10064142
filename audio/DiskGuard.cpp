/*
 * Measures the free space of the recording and capture folders and turns the smaller figure into a
 * level that decides what may still be recorded. A timer repeats the check, and the questions
 * asked before a recording or an announcement run it again, so their answers rest on a fresh
 * measurement. Each check stores the figures first and then reports a change of level to the
 * journal and, when things got worse, through the notify and mail hooks. The status text only
 * reads what the last check stored.
 */
#include "audio/DiskGuard.h"

#include "audio/Capture.h"
#include "base/Core.h"
#include "base/SettingsStore.h"

#include <QDir>

namespace {

constexpr std::int64_t kMB = 1024 * 1024;
constexpr int kTextLow = 1750;
constexpr int kTextStop = 1751;
constexpr int kTextMinimum = 1752;
constexpr int kTextBack = 1753;
constexpr int kTextNotRecorded = 1754;
constexpr int kTextAnnounceOnly = 1755;
constexpr int kTextStatus = 1760;
constexpr int kTextWarnSummary = 1761;
constexpr int kTextWarnBody = 1762;

// A missing, non-numeric or negative setting gives the fallback. Zero is accepted and switches
// that limit off, since free space is never below zero.
std::int64_t ReadMB(const SettingsStore& settings, const QString& key, std::int64_t fallback)
{
    bool ok = false;
    const qlonglong value =
        settings.ReadSetting(QStringLiteral("Care"), key).trimmed().toLongLong(&ok);
    return ok && value >= 0 ? value : fallback;
}

} // namespace

namespace diskspace {

Limits ReadLimits(const SettingsStore& settings)
{
    const Limits defaults;
    return {ReadMB(settings, QStringLiteral("FreeWarnMB"), defaults.warnMB),
            ReadMB(settings, QStringLiteral("FreeStopMB"), defaults.stopMB),
            ReadMB(settings, QStringLiteral("FreeMinMB"), defaults.minMB)};
}

// Tested from the most severe level down, so the worst one that applies wins even if the settings
// are out of order. Each limit itself still belongs to the milder side: with minMB at 50, exactly
// 52428800 bytes free is not yet Minimum.
Level LevelOf(std::int64_t freeBytes, const Limits& limits)
{
    if (freeBytes < limits.minMB * kMB)
        return Level::Minimum;
    if (freeBytes < limits.stopMB * kMB)
        return Level::Stop;
    if (freeBytes < limits.warnMB * kMB)
        return Level::Low;
    return Level::Plenty;
}

bool Records(Level level, const QString& kind)
{
    switch (level) {
    case Level::Plenty:
    case Level::Low:
        return true;
    case Level::Stop:
        // A message is what a caller leaves once; a conversation was heard.
        return kind == QStringLiteral("A");
    case Level::Minimum:
        return false;
    }
    return false;
}

// Megabytes are cut, not rounded: 1.9 MB shows as "1 MB", so the text never promises more than is
// there. A negative size shows as 0 MB.
QString SizeText(std::int64_t bytes)
{
    // Whole megabytes up to 10 GB, where the limits are; tenths of gigabytes above.
    constexpr std::int64_t kGB = 1024 * kMB;
    if (bytes < 10 * kGB)
        return QString::number(std::max<std::int64_t>(bytes, 0) / kMB) + QStringLiteral(" MB");
    return QString::number(double(bytes) / double(kGB), 'f', 1) + QStringLiteral(" GB");
}

} // namespace diskspace

DiskGuard::DiskGuard(Core& core) : m_core(core)
{
    m_timer = core.clock.createTimer([this] { (void)check(); });
    m_timer->start(kCheckMs);
}

DiskGuard::~DiskGuard() = default;

diskspace::Level DiskGuard::check()
{
    const diskspace::Limits limits = diskspace::ReadLimits(m_core.settings);
    // Stays -1 when neither folder could be measured, which is different from a full disk at 0.
    std::int64_t least = -1;
    QString fullest;
    for (const QString& folder : {m_core.lineTable.saveFolder, Capture::captureFolder(m_core)}) {
        if (folder.isEmpty() || !measure)
            continue;
        // A file system that cannot be measured stops nothing: recording is
        // what the program is for, and its own writes say why they fail.
        const ResultOr<std::int64_t> free = measure(folder);
        // On a tie the first folder keeps its place, so the recording folder is the one named when
        // both report the same space.
        if (free && (least < 0 || free.value() < least)) {
            least = free.value();
            fullest = folder;
        }
    }
    // Listing a folder of years of recordings takes a noticeable moment (about
    // 150 ms for 50 000 files): the free space is measured every time, what the
    // recordings take now and then.
    const std::int64_t now = m_core.clock.nowMs();
    // A changed recording folder is sized at once, as the stored sum belongs to the old one.
    if (m_sizedAtMs < 0 || now - m_sizedAtMs >= kSizeEveryMs ||
        m_sizedFolder != m_core.lineTable.saveFolder) {
        m_recordingsBytes = FolderFileBytes(m_core.lineTable.saveFolder);
        m_sizedAtMs = now;
        m_sizedFolder = m_core.lineTable.saveFolder;
    }
    // Stored before tell() runs, because its texts read the free space and the folder from these
    // members.
    m_freeBytes = least;
    m_fullestFolder = QDir::toNativeSeparators(fullest);
    const diskspace::Level before = m_level;
    m_level = least < 0 ? diskspace::Level::Plenty : diskspace::LevelOf(least, limits);
    // Only a change is told; otherwise every timer tick would repeat the same journal line.
    if (m_level != before)
        tell(before, m_level, limits);
    // Called after every check, even at an unchanged level, since the figures may have moved.
    if (changed)
        changed();
    return m_level;
}

QString DiskGuard::freeMBText() const
{
    return QString::number(std::max<std::int64_t>(m_freeBytes, 0) / kMB);
}

void DiskGuard::tell(diskspace::Level from, diskspace::Level to, const diskspace::Limits& limits)
{
    using diskspace::Level;
    switch (to) {
    case Level::Plenty:
        break;
    case Level::Low:
        // Reached from Stop or Minimum, Low is an improvement and gets the text further down
        // instead.
        if (from == Level::Plenty)
            m_core.LogStatus(m_core.LoadText(kTextLow).arg(freeMBText(), m_fullestFolder));
        break;
    case Level::Stop:
        m_core.LogStatus(m_core.LoadText(kTextStop).arg(limits.stopMB));
        break;
    case Level::Minimum:
        m_core.LogStatus(m_core.LoadText(kTextMinimum).arg(limits.minMB));
        break;
    }
    // Going from Minimum to Stop does not count as back, because some kinds are still refused
    // there.
    if ((from == Level::Stop || from == Level::Minimum) &&
        (to == Level::Low || to == Level::Plenty))
        m_core.LogStatus(m_core.LoadText(kTextBack).arg(freeMBText()));
    // The comparison needs the levels to be declared from best to worst.
    if (to <= from)
        return;
    // Worse: the person away from the journal hears of it too.
    const QString summary = m_core.LoadText(kTextWarnSummary);
    const QString body = m_core.LoadText(kTextWarnBody)
                             .arg(freeMBText(), m_fullestFolder, QString::number(limits.stopMB),
                                  QString::number(limits.minMB));
    if (notify)
        notify(summary, body);
    const QDate today = m_core.clock.localNow().date();
    // At most one mail a day, while notify runs at each worsening: Low in the morning and Stop in
    // the afternoon give two notices but one mail.
    if (mail && m_mailedOn != today) {
        m_mailedOn = today;
        mail(summary, body);
    }
}

bool DiskGuard::allowsRecording(int line, const QString& kind)
{
    // The check may itself log a change of level, so that line comes before the refusal below.
    if (diskspace::Records(check(), kind))
        return true;
    m_core.LogStatus(QStringLiteral("Line") + QString::number(line) +
                     m_core.LoadText(kTextNotRecorded).arg(freeMBText()));
    return false;
}

bool DiskGuard::announceOnly(int line)
{
    // At Stop this is still false, because messages of kind "A" are recorded there.
    if (check() != diskspace::Level::Minimum)
        return false;
    m_core.LogStatus(QStringLiteral("Line") + QString::number(line) +
                     m_core.LoadText(kTextAnnounceOnly).arg(freeMBText()));
    return true;
}

QString DiskGuard::statusText() const
{
    // Negative until a check has measured something, and again after one in which no folder could
    // be measured.
    if (m_freeBytes < 0)
        return {};
    return m_core.LoadText(kTextStatus)
        .arg(diskspace::SizeText(m_freeBytes), diskspace::SizeText(m_recordingsBytes));
}
