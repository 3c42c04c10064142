#include "audio/Capture.h"

#include "audio/CaptureConversion.h"
#include "audio/RecordingName.h"
#include "base/AtomicFile.h"
#include "base/Core.h"
#include "base/TelephonyService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <new>
#include <unistd.h>

namespace {
constexpr int kTextCaptureAlreadyLive = 1106;
constexpr int kTextSoundStopped = 1601;
constexpr int kTextHeldInMemory = 1757;
// A buffer is taken when its notice wakes the line; the timer only looks
// for a device that stopped handing buffers back, so it need not wake often.
constexpr int kChangeBufferMs = 100;
constexpr int kTimeLimitTickMs = 5000;
constexpr int kTrueSpeechBlockBytes = 32;
} // namespace

Capture::Capture(Core& core, CaptureConversion& conversion) : m_core(core), m_conversion(conversion)
{
    for (int n = 0; n < kLineCount; ++n) {
        m_timChangeBuffer[n] = core.clock.createTimer([this, n] { timChangeBuffer_Timer(n); });
        m_timChangeBuffer[n]->setInterval(kChangeBufferMs);
        m_bufferBack[n] = core.clock.createWake([this, n] {
            if (m_timChangeBuffer[n]->isEnabled())
                timChangeBuffer_Timer(n);
        });
        m_bufferBackLink[n] = std::make_shared<CaptureWake>();
        m_bufferBackLink[n]->wake = m_bufferBack[n].get();
        m_timer2[n] = core.clock.createTimer([this, n] { Timer2_Timer(n); });
        m_timer2[n]->setInterval(kTimeLimitTickMs);
    }
}

Capture::~Capture()
{
    // A device may still hand a buffer back on its own thread.
    for (const auto& link : m_bufferBackLink) {
        std::lock_guard<std::mutex> lock(link->mutex);
        link->wake = nullptr;
    }
}

QString Capture::captureFolder(const Core& core)
{
    if (!core.lineTable.tempFolder.isEmpty())
        return core.lineTable.tempFolder;
    return core.dataFolder + QStringLiteral("/tmp/");
}

QString Capture::captureFilePath(int line) const
{
    return captureFolder(m_core) + QStringLiteral("qvrt") + QString::number(line);
}

void Capture::GetWaveDeviceId(int line, const QString& deviceClass)
{
    if (!m_core.telephony)
        return;
    LineState& lt = m_core.lineTable.line[line];
    std::int32_t id = wave::WAVE_MAPPER;
    if (m_core.telephony->lineGetID(lt.hLine, lt.hCall, tapi::LINECALLSELECT_CALL, deviceClass,
                                    id) != 0)
        return;
    lt.waveDeviceId = id;
}

QString Capture::MakeRecordingName() const
{
    return RecordingTimestamp(m_core.clock.localNow());
}

bool Capture::nameInProgress(const QString& name, int exceptLine) const
{
    for (int n = 0; n < kLineCount; ++n)
        if (n != exceptLine && m_lines[n].recordingName.compare(name, Qt::CaseInsensitive) == 0 &&
            (m_core.lineTable.line[n].recording == 1 || m_lines[n].pendingWrite ||
             m_timChangeBuffer[n]->isEnabled()))
            return true;
    return false;
}

bool Capture::StartRecording(int line, const QString& kind, const QString& number)
{
    if (line < 0 || line >= 4)
        return false;
    LineState& lt = m_core.lineTable.line[line];
    CaptureLine& cl = m_lines[line];
    // A second start on a live capture (a late tone event of an earlier call, a
    // stray start) would take over its stream, name and device and lose both.
    if (lt.recording == 1 || cl.saving) {
        m_core.LogStatus(QStringLiteral("Line") + QString::number(line) +
                         m_core.LoadText(kTextCaptureAlreadyLive) + u' ' + cl.recordingName);
        return false;
    }
    // Stopped, but its last buffer not taken yet: finish that capture first.
    if (m_timChangeBuffer[line]->isEnabled())
        TakeLastBuffer(line);
    GetWaveDeviceId(line, QStringLiteral("wave/in"));
    // Two lines may start the same kind for the same number within one second;
    // the later one gets a distinct name instead of overwriting the first.
    const QString wanted = kind + MakeRecordingName() +
                           (number.isEmpty() ? QString() : SafeCallerSuffix(u'~' + number)) +
                           ".wav";
    const QString name = FreeRecordingName(wanted, [&](const QString& candidate) {
        return QFileInfo::exists(m_core.lineTable.saveFolder + candidate) ||
               nameInProgress(candidate, line);
    });
    // A capture that could not start has said so where it failed; the call goes on.
    (void)StartCapture(lt.waveDeviceId, name, line);
    // Even without a device the time limit runs, so the call still ends.
    lt.recording = 1;
    lt.recordStart = static_cast<double>(m_core.clock.nowMs());
    m_timer2[line]->start(kTimeLimitTickMs);
    return true;
}

void Capture::StopRecording(int line)
{
    if (line < 0 || line >= kLineCount)
        return;
    LineState& lt = m_core.lineTable.line[line];
    // Cleared before the reset: the buffers the reset returns must see that the
    // capture is over, so none of them is queued again.
    lt.recording = 0;
    // Nothing else could stop a device that refuses the reset; whatever buffer it
    // still returns is taken as the last. A closed capture's handle is 0 and may
    // since belong to no device of ours.
    if (m_core.audio && lt.hWaveIn != 0)
        (void)m_core.audio->waveInReset(lt.hWaveIn);
}

void Capture::DiscardRecording(int line)
{
    if (line < 0 || line >= kLineCount || m_core.lineTable.line[line].recording != 1)
        return;
    m_lines[line].discard = true;
    StopRecording(line);
}

bool Capture::StartCapture(std::int32_t deviceId, const QString& name, int line)
{
    CaptureLine& cl = m_lines[line];
    LineState& lt = m_core.lineTable.line[line];
    // A recording closed less than two seconds ago still waits for its writer;
    // write it now, before this capture takes over the file and the stream.
    if (cl.pendingWrite && FlushPendingWrite)
        FlushPendingWrite(line);

    m_conversion.OpenTrueSpeechStream(line);
    cl.nextBuffer = 0;
    cl.discard = false;
    cl.recordingName = name;
    cl.failureReported = false;
    cl.captureFileStarted = false;
    cl.pendingWrite = false;
    cl.notices = std::make_shared<CaptureLine::Notices>();
    cl.lastBufferMs = m_core.clock.nowMs();
    cl.stoppedSeenMs = -1;
    cl.stallReported = false;
    cl.held.clear();
    cl.heldReported = false;
    cl.cutShort = false;
    cl.lostBytes = 0;
    cl.waitingForSpace = false;

    const WaveFormat captureFormat{}; // PCM, mono, 8000 samples/s, 16 bits
    lt.hWaveIn = 0;
    if (!m_core.audio ||
        m_core.audio->waveInOpen(lt.hWaveIn, deviceId, captureFormat,
                                 [notices = cl.notices, wake = m_bufferBackLink[line]](
                                     std::uint32_t, std::uint32_t msg, WaveHeader*) {
                                     WaveInCallback(*notices, msg);
                                     if (msg == wave::WIM_DATA)
                                         wake->post();
                                 }) != 0) {
        // Nothing will ever reach the writer, which would close the stream.
        m_conversion.CloseTrueSpeechStream(line);
        lt.hWaveIn = 0;
        return false;
    }
    AllocCaptureBuffers(line);
    QueueCaptureBuffer(line);
    if (m_core.audio->waveInStart(lt.hWaveIn) != 0) {
        // Close the device the usual way: its WIM_CLOSE lets the writer free the
        // buffers and the stream; with no capture file started it writes nothing.
        (void)m_core.audio->waveInReset(lt.hWaveIn); // the close follows either way
        CloseCapture(line);
        if (EnableWriteFile)
            EnableWriteFile(line);
        return false;
    }

    const QString path = captureFilePath(line);
    QDir().mkpath(QFileInfo(path).absolutePath());
    keepUnsavedCapture(line);
    QFile::remove(path);
    cl.captureFileStarted = true;
    // The name beside the capture marks it as not yet written; recovery at
    // start-up looks for it. Without it a crash still recovers the capture,
    // named by its time; a disk that takes no mark takes no audio either, and
    // that is said when the first buffer goes to memory instead.
    (void)WriteFileAtomically(namePathOf(path), name.toUtf8());

    if (EnableWriteFile)
        EnableWriteFile(line);
    m_timChangeBuffer[line]->start(kChangeBufferMs);
    return true;
}

void Capture::keepUnsavedCapture(int line)
{
    // A capture whose recording could not be written (full disk, folder gone)
    // is moved aside instead of deleted, so the next start-up still recovers it.
    const QString path = captureFilePath(line);
    if (!QFileInfo::exists(namePathOf(path)))
        return;
    const QString aside =
        path + u'-' + m_core.clock.localNow().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    if (QFile::exists(path) && !QFile::rename(path, aside))
        return;
    QFile::rename(namePathOf(path), namePathOf(aside));
}

void Capture::AllocCaptureBuffers(int line)
{
    CaptureLine& cl = m_lines[line];
    for (int b = 0; b < 2; ++b) {
        cl.captureMemory[b].reset(new (std::nothrow) char[CaptureLine::kBufferBytes]());
        if (!cl.captureMemory[b])
            return;
        WaveHeader& h = cl.captureHeader[b];
        h = WaveHeader{};
        h.data = cl.captureMemory[b].get();
        h.bufferLength = CaptureLine::kBufferBytes;
        if (m_core.audio->waveInPrepareHeader(m_core.lineTable.line[line].hWaveIn, &h) != 0 &&
            b == 0)
            return;
    }
}

void Capture::QueueCaptureBuffer(int line)
{
    CaptureLine& cl = m_lines[line];
    // A buffer the device will not take is sound that cannot be kept: say so once.
    if (m_core.audio->waveInAddBuffer(m_core.lineTable.line[line].hWaveIn,
                                      &cl.captureHeader[cl.nextBuffer]) != 0)
        ReportFailure(line, QStringLiteral("the line's sound device refused a buffer"));
    cl.nextBuffer = 1 - cl.nextBuffer;
}

void Capture::WaveInCallback(CaptureLine::Notices& notices, std::uint32_t msg)
{
    // Runs on the audio thread: one store; the caller then wakes the UI thread.
    if (msg == wave::WIM_DATA)
        notices.bufferFilled.store(1);
    else if (msg == wave::WIM_CLOSE)
        notices.captureClosed.store(1);
}

void Capture::timChangeBuffer_Timer(int line)
{
    CaptureLine& cl = m_lines[line];
    if (cl.saving)
        return;
    if (cl.bufferFilled().load() != 1) {
        watchForStall(line);
        return;
    }
    cl.lastBufferMs = m_core.clock.nowMs();
    if (m_core.lineTable.line[line].recording == 1) {
        cl.saving = true;
        QueueCaptureBuffer(line);
        const int filled = cl.nextBuffer;
        cl.bufferFilled().store(0);
        m_core.clock.processEvents();
        SaveCaptureBuffer(line, filled);
        cl.saving = false;
        // A buffer back while this one was saved found the tick busy.
        if (cl.bufferFilled().load() == 1)
            m_bufferBack[line]->post();
        m_core.clock.processEvents();
        return;
    }
    // Stopped: the reset has handed back the buffer that was queued last.
    TakeLastBuffer(line);
}

void Capture::watchForStall(int line)
{
    CaptureLine& cl = m_lines[line];
    const std::int64_t now = m_core.clock.nowMs();
    if (m_core.lineTable.line[line].recording == 1) {
        if (!cl.stallReported && now - cl.lastBufferMs > kStalledMs) {
            cl.stallReported = true;
            m_core.LogStatus(QStringLiteral("Line") + QString::number(line) +
                             m_core.LoadText(kTextSoundStopped) + u' ' + cl.recordingName);
        }
        return;
    }
    if (cl.stoppedSeenMs < 0)
        cl.stoppedSeenMs = now;
    // A working device hands its buffer back at once after the reset.
    if (now - cl.stoppedSeenMs <= kStalledMs && now - cl.lastBufferMs <= kStalledMs)
        return;
    cl.bufferFilled().store(0);
    m_timChangeBuffer[line]->stop();
    CloseCapture(line);
}

void Capture::TakeLastBuffer(int line)
{
    CaptureLine& cl = m_lines[line];
    // The reset returns the queued buffer at once; only its notice may still be on
    // the way, so the buffer can be taken without waiting for it.
    cl.bufferFilled().store(0);
    m_timChangeBuffer[line]->stop();
    cl.saving = true;
    SaveCaptureBuffer(line, 1 - cl.nextBuffer);
    cl.saving = false;
    CloseCapture(line);
}

void Capture::SaveCaptureBuffer(int line, int buffer)
{
    CaptureLine& cl = m_lines[line];
    const WaveHeader& h = cl.captureHeader[buffer];
    if (!h.data)
        return;
    std::vector<std::uint8_t> output;
    const std::int32_t used = m_conversion.ConvertCaptureBuffer(
        line, h.data, std::min(h.bytesRecorded, h.bufferLength), output);
    m_core.clock.processEvents();

    std::int64_t n = used < 0 ? 0 : used - used % kTrueSpeechBlockBytes;
    n = std::min<std::int64_t>(n, static_cast<std::int64_t>(output.size()) / kTrueSpeechBlockBytes *
                                      kTrueSpeechBlockBytes);
    if (n <= 0)
        return;
    keepBlocks(line, QByteArray(reinterpret_cast<const char*>(output.data()), n));
}

Result Capture::appendToCaptureFile(int line, const QByteArray& blocks)
{
    QFile file(captureFilePath(line));
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return Result::failure(FileErrorReason(file, errno));
    const qint64 before = file.size();
    errno = 0;
    QString why;
    if (file.write(blocks) != blocks.size() || !file.flush())
        why = FileErrorReason(file, errno);
    // On disk before the next buffer, so a power cut loses at most 1.25 s.
    else if (::fdatasync(file.handle()) != 0)
        why = SystemErrorText(errno);
    if (why.isEmpty())
        return {};
    // A torn append would shift every later block off the 32-byte grid.
    (void)file.resize(before); // a file that cannot shrink is cut to whole blocks when written
    return Result::failure(why);
}

void Capture::keepBlocks(int line, const QByteArray& blocks)
{
    CaptureLine& cl = m_lines[line];
    if (cl.cutShort) {
        // What memory kept goes to disk as soon as it can, should the program end.
        if (!cl.held.isEmpty() && appendToCaptureFile(line, cl.held))
            cl.held.clear();
        cl.lostBytes += blocks.size();
        return;
    }
    // What waits in memory goes first, so the blocks stay in order.
    Result appended;
    if (!cl.held.isEmpty()) {
        appended = appendToCaptureFile(line, cl.held);
        if (appended)
            cl.held.clear();
    }
    if (cl.held.isEmpty()) {
        appended = appendToCaptureFile(line, blocks);
        if (appended)
            return;
    }
    if (cl.held.size() + blocks.size() > heldLimitBytes) {
        // Kept from here on would leave a hole in the middle of the call; the
        // recording ends where memory did, and says so when it is written.
        cl.cutShort = true;
        cl.lostBytes += blocks.size();
        return;
    }
    if (!cl.heldReported) {
        cl.heldReported = true;
        m_core.LogStatus(QStringLiteral("Line") + QString::number(line) +
                         m_core.LoadText(kTextHeldInMemory) + u' ' + cl.recordingName +
                         QStringLiteral(" (") + appended.error() + u')');
        if (captureFileRefused)
            captureFileRefused(line);
    }
    cl.held.append(blocks);
}

void Capture::CloseCapture(int line)
{
    CaptureLine& cl = m_lines[line];
    LineState& lt = m_core.lineTable.line[line];
    // The buffers are freed after the close whatever the device says of them.
    (void)m_core.audio->waveInUnprepareHeader(lt.hWaveIn, &cl.captureHeader[0]);
    (void)m_core.audio->waveInUnprepareHeader(lt.hWaveIn, &cl.captureHeader[1]);
    const std::uint32_t handle = lt.hWaveIn;
    // A stop request after the close must not reach a handle the backend may
    // have given to another line since.
    lt.hWaveIn = 0;
    cl.pendingWrite = true;
    // A device that refuses the close never sends its close notice; the capture
    // file is complete all the same, so the writer is told as the notice would.
    if (m_core.audio->waveInClose(handle) != 0)
        cl.captureClosed().store(1);
}

void Capture::FreeCaptureBuffers(int line)
{
    CaptureLine& cl = m_lines[line];
    for (int b = 0; b < 2; ++b) {
        cl.captureHeader[b] = WaveHeader{};
        cl.captureMemory[b].reset();
    }
}

void Capture::ReportFailure(int line, const QString& why)
{
    CaptureLine& cl = m_lines[line];
    if (cl.failureReported)
        return;
    cl.failureReported = true;
    m_core.LogStatus(QStringLiteral("Line") + QString::number(line) + m_core.LoadText(1104) + u' ' +
                     cl.recordingName + QStringLiteral(" (") + why + u')');
}

void Capture::Timer2_Timer(int line)
{
    LineState& lt = m_core.lineTable.line[line];
    if (lt.recording != 1) {
        m_timer2[line]->stop();
        return;
    }
    const double elapsedMs = static_cast<double>(m_core.clock.nowMs()) - lt.recordStart;
    if (!(elapsedMs > (static_cast<double>(m_core.lineTable.maxRecordSeconds) - 15.0) * 1000.0))
        return;
    m_timer2[line]->stop();
    StopRecording(line);
    m_core.LogStatus(m_core.LoadText(1033));
    m_core.hooks.EnableDropCall(line);
}
