#pragma once

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/LineTable.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

struct Core;
class Capture;
class CaptureConversion;

// The 90-byte header of a recording file: RIFF, a 50-byte TrueSpeech "fmt "
// record, a "fact" chunk with the sample count and the "data" chunk header.
constexpr int kRecordingHeaderBytes = 90;
QByteArray MakeRecordingHeader(std::uint32_t dataLength);
// data length x 8000 / 1067, whole part, in 64 bits: a recording of a few
// minutes already overflows 31 bits in the product.
std::uint32_t RecordingSampleCount(std::uint32_t dataLength);

// Below this file length (header included) a capture is discarded: somewhat
// less than five seconds of speech.
constexpr std::int64_t kMinRecordingFileBytes = 5000;

struct [[nodiscard]] RecordingFileResult {
    enum class Status { Written, TooShort, Failed };
    Status status = Status::Failed;
    QString name;  // the name written, a distinct copy of the asked one if that was taken
    QString error; // why it failed
};

// Turns a capture file into saveFolder + name: the header, then the capture's
// whole 32-byte blocks copied in pieces of 5120 bytes. Written under a
// temporary name and renamed once complete and on disk, so a half-written
// recording never appears. `taken` says whether a name is in use elsewhere.
// `wholeBlocksOnly` drops a torn last block, which only a crash leaves behind.
// `held`: whole blocks that follow the capture file's, kept in memory while the
// capture's disk was full.
[[nodiscard]] RecordingFileResult
WriteRecordingFromCapture(const QString& capturePath, const QString& saveFolder,
                          const QString& name, const std::function<bool(const QString&)>& taken,
                          bool wholeBlocksOnly = false, const QByteArray& held = {});

// Enters a written recording in the unheard list (kind "A") or the recent list
// (other kinds), then trims and saves the lists. `line`: the line it was
// recorded on, -1 when not known.
void AddRecordingToLists(Core& core, const QString& name, int line = -1);

// Recording file writer: one to two seconds after a line's capture closed,
// `timWriteFile` turns the capture file into the recording file.
class RecordingWriter {
public:
    RecordingWriter(Core& core, Capture& capture, CaptureConversion& conversion);
    ~RecordingWriter();

    // How often a recording that no disk takes is tried again.
    static constexpr int kRetryWriteMs = 10000;

    void timWriteFile_Timer(int line);
    // `mayWait`: a recording that no disk takes while memory holds part of it
    // waits for space (tried again every kRetryWriteMs) rather than losing it.
    void WriteRecordingFile(const QString& name, int line, bool mayWait = true);
    // Writes at once a recording whose capture has closed but is not yet written.
    void FlushPendingWrite(int line);

    Timer& timWriteFile(int line) { return *m_timWriteFile[line]; }

    // Rewrites a capture's mark with the name its recording was written under.
    // Replaceable so that a test can make it fail as a full disk would.
    std::function<Result(const QString& path, const QByteArray& content)> writeMark =
        WriteFileAtomically;
    // Told of a line's capture that was too short to keep: no file, no entry.
    std::function<void(int line, const QString& name)> discarded;

private:
    // "recording cut short: the disk is full", with the seconds kept and lost.
    void ReportCutShort(int line, const QString& name, qint64 fileBytes);

    Core& m_core;
    Capture& m_capture;
    CaptureConversion& m_conversion;
    std::array<std::unique_ptr<Timer>, kLineCount> m_timWriteFile;
};
