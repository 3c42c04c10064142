#include "audio/RecordingWriter.h"

#include "audio/Capture.h"
#include "audio/CaptureConversion.h"
#include "audio/RecordingFileHeader.h"
#include "audio/RecordingName.h"
#include "base/AtomicFile.h"
#include "base/Core.h"
#include "records/RecordLists.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace {

constexpr int kWriteFileMs = 1000;
constexpr qint64 kCopyPieceBytes = 5120;
constexpr int kTextCutShort = 1756;
constexpr int kTextKeptLost = 1758;
constexpr int kTextWaitsForSpace = 1763;

} // namespace

std::uint32_t RecordingSampleCount(std::uint32_t dataLength)
{
    return recordingfile::sampleCountForDataLength(dataLength);
}

QByteArray MakeRecordingHeader(std::uint32_t dataLength)
{
    const auto h = recordingfile::recordingFileHeader(dataLength);
    return QByteArray(reinterpret_cast<const char*>(h.data()), static_cast<qsizetype>(h.size()));
}

RecordingFileResult WriteRecordingFromCapture(const QString& capturePath, const QString& saveFolder,
                                              const QString& name,
                                              const std::function<bool(const QString&)>& taken,
                                              bool wholeBlocksOnly, const QByteArray& held)
{
    RecordingFileResult result;
    QFile capture(capturePath);
    qint64 fileLength = 0;
    if (capture.open(QIODevice::ReadOnly))
        fileLength = capture.size();
    if (wholeBlocksOnly)
        fileLength -= fileLength % 32;
    const qint64 dataLength = fileLength + held.size();
    if (dataLength + kRecordingHeaderBytes < kMinRecordingFileBytes) {
        result.status = RecordingFileResult::Status::TooShort;
        return result;
    }
    if (dataLength > 0xFFFFFFFFll - 82) {
        result.error = QStringLiteral("capture too long for a WAVE file");
        return result;
    }

    result.name = FreeRecordingName(name, [&](const QString& candidate) {
        return QFileInfo::exists(saveFolder + candidate) || (taken && taken(candidate));
    });
    QSaveFile out(saveFolder + result.name);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly)) {
        result.error = FileErrorReason(out, errno);
        return result;
    }
    auto fail = [&](const QString& why) {
        result.error = why;
        out.cancelWriting();
        return result;
    };
    const QByteArray header = MakeRecordingHeader(static_cast<std::uint32_t>(dataLength));
    errno = 0;
    if (out.write(header) != header.size())
        return fail(FileErrorReason(out, errno));
    qint64 copied = 0;
    while (copied < fileLength) {
        errno = 0;
        const QByteArray piece = capture.read(std::min(kCopyPieceBytes, fileLength - copied));
        if (piece.isEmpty())
            return fail(FileErrorReason(capture, errno));
        errno = 0;
        if (out.write(piece) != piece.size())
            return fail(FileErrorReason(out, errno));
        copied += piece.size();
    }
    errno = 0;
    if (!held.isEmpty() && out.write(held) != held.size())
        return fail(FileErrorReason(out, errno));
    if (Result flushed = FlushSaveFile(out); !flushed)
        return fail(flushed.error());
    errno = 0;
    if (!out.commit())
        return fail(FileErrorReason(out, errno));
    result.status = RecordingFileResult::Status::Written;
    return result;
}

void RecordingWriter::ReportCutShort(int line, const QString& name, qint64 fileBytes)
{
    CaptureLine& cl = m_capture.lineState(line);
    // A TrueSpeech block holds 240 samples, 30 ms.
    auto seconds = [](qint64 bytes) { return QString::number(bytes / 32 * 3 / 100); };
    m_core.LogStatus(QStringLiteral("Line") + QString::number(line) + u' ' + name +
                     QStringLiteral(": ") + m_core.LoadText(kTextCutShort) + QStringLiteral(" (") +
                     m_core.LoadText(kTextKeptLost)
                         .arg(seconds(fileBytes - kRecordingHeaderBytes), seconds(cl.lostBytes)) +
                     u')');
}

void AddRecordingToLists(Core& core, const QString& name, int line)
{
    if (core.recordLists)
        core.recordLists->AddRecording(name, line);
}

RecordingWriter::RecordingWriter(Core& core, Capture& capture, CaptureConversion& conversion)
    : m_core(core), m_capture(capture), m_conversion(conversion)
{
    for (int n = 0; n < kLineCount; ++n) {
        m_timWriteFile[n] = core.clock.createTimer([this, n] { timWriteFile_Timer(n); });
        m_timWriteFile[n]->setInterval(kWriteFileMs);
    }
    m_capture.EnableWriteFile = [this](int line) { m_timWriteFile[line]->start(kWriteFileMs); };
    m_capture.FlushPendingWrite = [this](int line) { FlushPendingWrite(line); };
}

RecordingWriter::~RecordingWriter()
{
    m_capture.EnableWriteFile = nullptr;
    m_capture.FlushPendingWrite = nullptr;
}

void RecordingWriter::timWriteFile_Timer(int line)
{
    CaptureLine& cl = m_capture.lineState(line);
    std::int32_t closed = 1;
    // One more second passes after the close is first seen.
    if (cl.captureClosed().compare_exchange_strong(closed, 2))
        return;
    if (closed != 2)
        return;
    cl.captureClosed().store(0);
    m_timWriteFile[line]->stop();
    WriteRecordingFile(cl.recordingName, line);
}

void RecordingWriter::FlushPendingWrite(int line)
{
    CaptureLine& cl = m_capture.lineState(line);
    // The device is closed: its capture file is complete whether or not its
    // close notice has come back yet.
    if (!cl.pendingWrite)
        return;
    cl.captureClosed().store(0);
    m_timWriteFile[line]->stop();
    // The line's next capture needs the capture file: one last try.
    WriteRecordingFile(cl.recordingName, line, false);
}

void RecordingWriter::WriteRecordingFile(const QString& name, int line, bool mayWait)
{
    CaptureLine& cl = m_capture.lineState(line);
    const QString capturePath = m_capture.captureFilePath(line);
    cl.pendingWrite = false;
    // A recording waiting for space closed its stream and buffers on its first try.
    if (!cl.waitingForSpace) {
        m_conversion.CloseTrueSpeechStream(line);
        m_capture.FreeCaptureBuffers(line);
        if (!cl.captureFileStarted)
            return;
    }
    cl.captureFileStarted = false;
    if (cl.discard) {
        cl.discard = false;
        QFile::remove(capturePath);
        QFile::remove(Capture::namePathOf(capturePath));
        if (discarded)
            discarded(line, name);
        return;
    }

    const RecordingFileResult r = WriteRecordingFromCapture(
        capturePath, m_core.lineTable.saveFolder, name,
        [&](const QString& candidate) { return m_capture.nameInProgress(candidate, line); }, false,
        cl.held);
    switch (r.status) {
    case RecordingFileResult::Status::TooShort:
        cl.waitingForSpace = false;
        cl.held.clear();
        QFile::remove(Capture::namePathOf(capturePath));
        if (discarded)
            discarded(line, name);
        return;
    case RecordingFileResult::Status::Failed:
        // The capture and its name stay; start-up recovers them, with what
        // memory held if the capture's disk takes it now.
        if (!cl.held.isEmpty() && m_capture.appendToCaptureFile(line, cl.held))
            cl.held.clear();
        if (!cl.held.isEmpty() && mayWait) {
            if (!cl.waitingForSpace)
                m_core.LogStatus(QStringLiteral("Line") + QString::number(line) +
                                 m_core.LoadText(kTextWaitsForSpace) + u' ' + name +
                                 QStringLiteral(" (") + r.error + u')');
            cl.waitingForSpace = true;
            cl.pendingWrite = true;
            cl.captureFileStarted = true;
            cl.captureClosed().store(2);
            m_timWriteFile[line]->start(kRetryWriteMs);
            return;
        }
        cl.waitingForSpace = false;
        cl.held.clear();
        m_capture.ReportFailure(line, r.error);
        return;
    case RecordingFileResult::Status::Written:
        break;
    }
    cl.waitingForSpace = false;
    cl.held.clear();
    if (cl.cutShort)
        ReportCutShort(line, r.name, QFileInfo(m_core.lineTable.saveFolder + r.name).size());
    // The mark must name the file now on disk: a crash before the mark goes would
    // otherwise make start-up write the capture a second time under a new copy name.
    // When it cannot be rewritten it goes at once: a crash before the lists are
    // saved then leaves the recording on disk but unlisted, which loses nothing.
    // (Compared before recordingName changes: `name` may be that very string.)
    if (r.name != name) {
        const QString markPath = Capture::namePathOf(capturePath);
        if (!writeMark(markPath, r.name.toUtf8()))
            QFile::remove(markPath);
    }
    cl.recordingName = r.name;
    if (!QFileInfo::exists(m_core.lineTable.saveFolder + r.name))
        return;
    AddRecordingToLists(m_core, r.name, line);
    // Last, so a crash before this point leaves enough for recovery to finish.
    QFile::remove(Capture::namePathOf(capturePath));
}
