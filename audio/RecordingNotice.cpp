#include "audio/RecordingNotice.h"

#include "audio/AudioFileDecoder.h"
#include "audio/NoticeTone.h"
#include "base/Core.h"
#include "base/NumericText.h"
#include "base/SettingsStore.h"
#include "base/TelephonyService.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kNotice = QStringLiteral("Notice");
// How soon a recording's end is noticed when nobody says so (the time limit
// ends a capture by itself): well within the half second before the call drops.
constexpr int kWatchMs = 200;
constexpr std::int64_t kSamplesPerMs = kLineSampleRateHz / 1000;
// A notice that runs longer than this is no notice; it would only pin memory.
constexpr std::int64_t kMaxAnnounceMs = 60000;

} // namespace

RecordingNotice::RecordingNotice(Core& core) : m_core(core), m_tone(MakeNoticeTone())
{
    for (int n = 0; n < kLineCount; ++n)
        m_watch[n] = core.clock.createTimer([this, n] { check(n); });
}

RecordingNotice::~RecordingNotice()
{
    for (int n = 0; n < kLineCount; ++n)
        Stop(n);
}

int RecordingNotice::beepSeconds() const
{
    const std::int32_t seconds =
        ToWhole32(NumericValue(m_core.settings.ReadSetting(kNotice, QStringLiteral("Beep"))));
    // A day between tones is as good as none; the cap keeps the arithmetic whole.
    return std::clamp(seconds, 0, 86400);
}

QString RecordingNotice::announcePath() const
{
    const QString name = m_core.settings.ReadSetting(kNotice, QStringLiteral("Announce")).trimmed();
    return name.isEmpty() ? QString() : QDir(m_core.dataFolder).filePath(name);
}

void RecordingNotice::Start(int line, const QString& kind)
{
    if (line < 0 || line >= kLineCount)
        return;
    Stop(line);
    // A message is the caller's own to leave; only conversations are announced.
    if (kind != QLatin1String("M") && kind != QLatin1String("O"))
        return;
    const int seconds = beepSeconds();
    const QString announce = announcePath();
    if (seconds <= 0 && announce.isEmpty())
        return;
    LineDevCaps caps;
    const LineTable& table = m_core.lineTable;
    if (!m_core.telephony || !m_core.audio ||
        m_core.telephony->lineGetDevCaps(table.hLineApp, static_cast<std::uint32_t>(line),
                                         table.lineApiVersion, caps) != 0 ||
        !caps.playsWhileRecording) {
        report(line, m_core.LoadText(1295));
        return;
    }
    // An announcement that cannot be played has said why; the tones still go.
    const std::vector<std::int16_t>* pcm = announce.isEmpty() ? nullptr : loadAnnounce(announce);
    if (!pcm && seconds <= 0)
        return;
    NoticeLine& l = m_lines[line];
    l.call = table.line[line].hCall;
    if (!open(line))
        return;
    const std::int64_t now = m_core.clock.nowMs();
    l.firstToneMs = now;
    if (pcm) {
        writeAnnounce(line, *pcm);
        l.firstToneMs += static_cast<std::int64_t>(l.announce.size()) / kSamplesPerMs;
    }
    l.beepEveryMs = std::int64_t(seconds) * 1000;
    l.beepsPlayed = 0;
    // The first tone follows the announcement straight away in the device's queue;
    // one the device refuses is left out, and the beat goes on.
    if (l.beepEveryMs > 0) {
        (void)writeTone(line);
        l.beepsPlayed = 1;
        scheduleBeep(line);
    }
    m_watch[line]->start(kWatchMs);
}

bool RecordingNotice::open(int line)
{
    NoticeLine& l = m_lines[line];
    const LineState& lt = m_core.lineTable.line[line];
    std::int32_t device = wave::WAVE_MAPPER;
    if (m_core.telephony->lineGetID(lt.hLine, lt.hCall, tapi::LINECALLSELECT_CALL,
                                    QStringLiteral("wave/out"), device) != 0) {
        report(line, QStringLiteral("the line names no wave-out device"));
        return false;
    }
    l.notices = std::make_shared<NoticeLine::Notices>();
    l.announceHeader = WaveHeader{};
    l.toneHeader = WaveHeader{};
    const WaveFormat lineFormat; // 8 kHz 16-bit mono
    const std::int32_t r = m_core.audio->waveOutOpen(
        l.hWaveOut, device, lineFormat,
        [this, notices = l.notices, line](std::uint32_t, std::uint32_t msg, WaveHeader* header) {
            // May run on the audio thread: one store, nothing else.
            if (msg != wave::WOM_DONE || !header)
                return;
            if (header == &m_lines[line].toneHeader)
                notices->toneQueued.store(false);
            else
                notices->announceQueued.store(false);
        });
    if (r != 0) {
        l.hWaveOut = 0;
        report(line, QStringLiteral("the line's wave-out device refused to open (%1)").arg(r));
        return false;
    }
    return true;
}

void RecordingNotice::writeAnnounce(int line, const std::vector<std::int16_t>& pcm)
{
    NoticeLine& l = m_lines[line];
    l.announce = pcm;
    l.announceHeader.data = reinterpret_cast<char*>(l.announce.data());
    l.announceHeader.bufferLength = static_cast<std::uint32_t>(l.announce.size() * 2);
    if (m_core.audio->waveOutPrepareHeader(l.hWaveOut, &l.announceHeader) != 0)
        return;
    l.notices->announceQueued.store(true);
    if (m_core.audio->waveOutWrite(l.hWaveOut, &l.announceHeader) != 0) {
        l.notices->announceQueued.store(false);
        l.announce.clear();
    }
}

bool RecordingNotice::writeTone(int line)
{
    NoticeLine& l = m_lines[line];
    // The tone before has not come back (a device that plays slower than the
    // clock): this one is left out rather than heaped behind it.
    if (l.notices->toneQueued.load())
        return false;
    if (!(l.toneHeader.flags & wave::WHDR_PREPARED)) {
        // The device only reads the samples.
        l.toneHeader.data = const_cast<char*>(reinterpret_cast<const char*>(m_tone.data()));
        l.toneHeader.bufferLength = static_cast<std::uint32_t>(m_tone.size() * 2);
        if (m_core.audio->waveOutPrepareHeader(l.hWaveOut, &l.toneHeader) != 0)
            return false;
    }
    l.notices->toneQueued.store(true);
    if (m_core.audio->waveOutWrite(l.hWaveOut, &l.toneHeader) != 0) {
        l.notices->toneQueued.store(false);
        return false;
    }
    return true;
}

void RecordingNotice::scheduleBeep(int line)
{
    NoticeLine& l = m_lines[line];
    // On the first tone's own beat, so tones never drift however late a tick runs.
    const std::int64_t due = l.firstToneMs + l.beepsPlayed * l.beepEveryMs;
    const auto delay = static_cast<int>(std::max<std::int64_t>(due - m_core.clock.nowMs(), 0));
    l.nextBeep = m_core.clock.singleShot(delay, [this, line] { beep(line); });
}

void RecordingNotice::beep(int line)
{
    if (!live(line)) {
        Stop(line);
        return;
    }
    NoticeLine& l = m_lines[line];
    (void)writeTone(line);
    ++l.beepsPlayed;
    scheduleBeep(line);
}

bool RecordingNotice::live(int line) const
{
    const LineState& lt = m_core.lineTable.line[line];
    return m_lines[line].hWaveOut != 0 && lt.recording == 1 && lt.hCall != 0 &&
           lt.hCall == m_lines[line].call;
}

void RecordingNotice::check(int line)
{
    if (!live(line)) {
        Stop(line);
        return;
    }
    const NoticeLine& l = m_lines[line];
    // An announcement alone is over once it has played: the device is let go.
    if (l.beepEveryMs == 0 && !l.notices->announceQueued.load())
        Stop(line);
}

void RecordingNotice::Stop(int line)
{
    if (line < 0 || line >= kLineCount)
        return;
    NoticeLine& l = m_lines[line];
    m_watch[line]->stop();
    l.nextBeep.cancel();
    if (l.hWaveOut != 0 && m_core.audio) {
        // The recording is over either way; what the device still holds is not
        // sent, so nothing of it reaches the line's next call.
        (void)m_core.audio->waveOutReset(l.hWaveOut);
        (void)m_core.audio->waveOutUnprepareHeader(l.hWaveOut, &l.announceHeader);
        (void)m_core.audio->waveOutUnprepareHeader(l.hWaveOut, &l.toneHeader);
        (void)m_core.audio->waveOutClose(l.hWaveOut);
    }
    l.hWaveOut = 0;
    l.call = 0;
    l.beepEveryMs = 0;
    l.announce.clear();
    l.announceHeader = WaveHeader{};
    l.toneHeader = WaveHeader{};
    l.notices.reset();
}

const std::vector<std::int16_t>* RecordingNotice::loadAnnounce(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        reportAnnounce(path + QStringLiteral(" (no such file)"));
        return nullptr;
    }
    if (m_announce.path == path && m_announce.modified == info.lastModified() &&
        m_announce.size == info.size() && !m_announce.pcm.empty())
        return &m_announce.pcm;
    m_announce = Announce{};
    auto decoded = DecodeToPcm8kMono(path);
    if (!decoded.ok()) {
        reportAnnounce(decoded.error());
        return nullptr;
    }
    std::vector<std::int16_t> pcm = std::move(decoded.value());
    if (pcm.empty()) {
        reportAnnounce(path + QStringLiteral(" (it holds no sound)"));
        return nullptr;
    }
    const auto most = static_cast<std::size_t>(kMaxAnnounceMs * kSamplesPerMs);
    if (pcm.size() > most)
        pcm.resize(most);
    m_announce.path = path;
    m_announce.modified = info.lastModified();
    m_announce.size = info.size();
    m_announce.pcm = std::move(pcm);
    m_reportedAnnounce.clear();
    return &m_announce.pcm;
}

void RecordingNotice::report(int line, const QString& why)
{
    if (m_reported[line] == why)
        return;
    m_reported[line] = why;
    m_core.LogStatus(QStringLiteral("Line") + QString::number(line) + m_core.LoadText(1293) + u' ' +
                     why);
}

void RecordingNotice::reportAnnounce(const QString& why)
{
    // The file is the same for every line: said once, again only when the reason changes.
    if (m_reportedAnnounce == why)
        return;
    m_reportedAnnounce = why;
    m_core.LogStatus(m_core.LoadText(1293) + u' ' + why);
}
