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

namespace {

constexpr int kWriteFileMs = 1000;
constexpr qint64 kCopyPieceBytes = 5120;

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
                                              bool wholeBlocksOnly)
{
    RecordingFileResult result;
    QFile capture(capturePath);
    qint64 dataLength = 0;
    if (capture.open(QIODevice::ReadOnly))
        dataLength = capture.size();
    if (wholeBlocksOnly)
        dataLength -= dataLength % 32;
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
    if (!out.open(QIODevice::WriteOnly)) {
        result.error = out.errorString();
        return result;
    }
    const QByteArray header = MakeRecordingHeader(static_cast<std::uint32_t>(dataLength));
    bool ok = out.write(header) == header.size();
    qint64 copied = 0;
    while (ok && copied < dataLength) {
        const QByteArray piece = capture.read(std::min(kCopyPieceBytes, dataLength - copied));
        if (piece.isEmpty()) {
            result.error = capture.errorString();
            out.cancelWriting();
            return result;
        }
        ok = out.write(piece) == piece.size();
        copied += piece.size();
    }
    if (!ok || !FlushSaveFile(out) || !out.commit()) {
        result.error = out.errorString();
        out.cancelWriting();
        return result;
    }
    result.status = RecordingFileResult::Status::Written;
    return result;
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
    WriteRecordingFile(cl.recordingName, line);
}

void RecordingWriter::WriteRecordingFile(const QString& name, int line)
{
    CaptureLine& cl = m_capture.lineState(line);
    const QString capturePath = m_capture.captureFilePath(line);
    cl.pendingWrite = false;
    m_conversion.CloseTrueSpeechStream(line);
    m_capture.FreeCaptureBuffers(line);
    if (!cl.captureFileStarted)
        return;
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
        [&](const QString& candidate) { return m_capture.nameInProgress(candidate, line); });
    switch (r.status) {
    case RecordingFileResult::Status::TooShort:
        QFile::remove(Capture::namePathOf(capturePath));
        if (discarded)
            discarded(line, name);
        return;
    case RecordingFileResult::Status::Failed:
        // The capture and its name stay; start-up recovers them.
        m_capture.ReportFailure(line, r.error);
        return;
    case RecordingFileResult::Status::Written:
        break;
    }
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
