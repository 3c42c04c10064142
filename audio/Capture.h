#pragma once

#include "base/AudioService.h"
#include "base/Clock.h"
#include "base/LineTable.h"
#include "base/Result.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct Core;
class CaptureConversion;

// Per-line state of a capture, from StartCapture until the recording file is
// written (RecordingWriter frees the buffers).
struct CaptureLine {
    static constexpr std::uint32_t kBufferBytes = 20000; // 1.25 s at 16000 bytes/s

    QString recordingName; // file name of the recording in progress, no folder
    std::array<WaveHeader, 2> captureHeader{};
    std::array<std::unique_ptr<char[]>, 2> captureMemory;
    std::int32_t nextBuffer = 0; // the buffer handed to the device next
    // Stored by the wave-in callback on the audio thread, polled by the timers.
    // Each device's callback holds the notices of its own capture, so a message that
    // an earlier device posted late never lands in the next capture's notices.
    struct Notices {
        std::atomic<std::int32_t> bufferFilled{0};
        std::atomic<std::int32_t> captureClosed{0}; // 0, 1 (closed), 2 (noted by timWriteFile)
    };
    std::shared_ptr<Notices> notices = std::make_shared<Notices>();
    std::atomic<std::int32_t>& bufferFilled() { return notices->bufferFilled; }
    std::atomic<std::int32_t>& captureClosed() { return notices->captureClosed; }
    // The device was closed and its recording is not written yet.
    bool pendingWrite = false;
    // A tick is inside SaveCaptureBuffer and yielding: a tick of the same line
    // that runs meanwhile must not save or close, or blocks land out of order.
    bool saving = false;
    // One status line per recording about a failure to keep its audio.
    bool failureReported = false;
    // The capture file belongs to this recording (the device started); until
    // then qvrt<n> may still hold an earlier, already written recording.
    bool captureFileStarted = false;
    // When the device last handed a buffer back (or the capture started), and
    // when the capture was seen stopped without its last buffer: a device that
    // stops delivering is noticed instead of holding the recording forever.
    std::int64_t lastBufferMs = 0;
    std::int64_t stoppedSeenMs = -1;
    bool stallReported = false;
    // Whole blocks the capture file could not take (its disk full, its folder
    // gone), in order after the file's: they go to the file as soon as it takes
    // them again, else into the recording when it is written.
    QByteArray held;
    bool heldReported = false;
    // The memory bound was reached: nothing more of this call is kept, and the
    // recording says how much of it was lost.
    bool cutShort = false;
    std::int64_t lostBytes = 0;
    // The call has ended, neither disk takes its recording and memory holds
    // part of it: the writer tries again every few seconds until one does, or until
    // the line's next capture needs the line.
    bool waitingForSpace = false;
    // The call turned out to be no message (the owner's call): its capture is
    // thrown away when it closes instead of becoming a recording.
    bool discard = false;
};

// The wake of a line's buffer tick as a device's callback reaches it, on the
// device's thread: cut when the capture goes, so a late notice posts nothing.
struct CaptureWake {
    std::mutex mutex;
    Wake* wake = nullptr;
    void post()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (wake)
            wake->post();
    }
};

// Line audio capture (unit `Wave`): takes the call's 8 kHz 16-bit mono PCM in
// two alternating 20000-byte buffers, converts each returned buffer to
// TrueSpeech and appends whole 32-byte blocks to the line's capture file
// tempFolder + "qvrt<n>". Beside it, "qvrt<n>.name" holds the recording's name
// until the recording file has been written, so a capture cut short by a crash
// is found again at start-up (RecoverCaptures).
//
// The capture relies on the audio backend keeping the call's samples while no
// buffer is queued (between a buffer's return and the tick its notice wakes):
// only one buffer is with the device at a time. The timChangeBuffer timer itself
// only watches for a device that hands nothing back.
class Capture {
public:
    // Without a buffer back for this long (four buffers' worth) the device has
    // stopped delivering sound: said once; once stopped, the capture closes
    // with what it holds instead of waiting for a buffer that never comes.
    static constexpr std::int64_t kStalledMs = 5000;
    // What a line keeps in memory while its capture file takes nothing: five
    // minutes of TrueSpeech (10000 blocks of 30 ms), about 320 KB.
    static constexpr qsizetype kHeldBytes = 10000 * 32;

    Capture(Core& core, CaptureConversion& conversion);
    ~Capture();

    // Sets lineTable.line[line].waveDeviceId from lineGetID; unchanged on failure.
    void GetWaveDeviceId(int line, const QString& deviceClass);
    // Records `line`'s call into a file named by `kind` ("A", "M", "O"), the time
    // and `number` ("" when none); hLine and hCall are valid. False (and
    // journaled) when the line's capture is still live: a second start never
    // replaces, closes or frees a running capture.
    [[nodiscard]] bool StartRecording(int line, const QString& kind, const QString& number);
    // Ends the line's recording (installed as core.hooks.StopRecording): the next
    // timChangeBuffer tick takes the buffer the reset hands back as the last and
    // closes the capture. A line that records nothing only has its flag cleared.
    void StopRecording(int line);
    // Ends the line's recording and throws its capture away: no file, no entry.
    void DiscardRecording(int line);
    // Local time now as "yyyy-mm-dd~hh-mm-ss".
    QString MakeRecordingName() const;
    // False when the device could not be opened or started (no file is made then).
    [[nodiscard]] bool StartCapture(std::int32_t deviceId, const QString& name, int line);

    void timChangeBuffer_Timer(int line);
    void Timer2_Timer(int line);

    Timer& timChangeBuffer(int line) { return *m_timChangeBuffer[line]; }
    Timer& Timer2(int line) { return *m_timer2[line]; }
    CaptureLine& lineState(int line) { return m_lines[line]; }
    // Frees both capture buffers of the line (after the device was closed).
    void FreeCaptureBuffers(int line);
    // Logs "Line<n>Recording not saved: <name> (<why>)" once per recording, the
    // text in the interface language.
    void ReportFailure(int line, const QString& why);

    // Appends whole blocks to the line's capture file; why not, when it cannot
    // (a torn append is taken back, so the file stays on the 32-byte grid).
    [[nodiscard]] Result appendToCaptureFile(int line, const QByteArray& blocks);

    // The bound of `held` per line; tests lower it.
    qsizetype heldLimitBytes = kHeldBytes;

    QString captureFilePath(int line) const;
    // The folder of the capture files (tempFolder, else <data folder>/tmp/).
    static QString captureFolder(const Core& core);
    static QString namePathOf(const QString& capturePath) { return capturePath + ".name"; }

    // Armed by StartCapture; the writer owns `timWriteFile`.
    std::function<void(int line)> EnableWriteFile;
    // Writes a recording still pending on the line before a new capture reuses
    // its capture file.
    std::function<void(int line)> FlushPendingWrite;
    // A line's capture file stopped taking its audio (it goes on in memory):
    // the disk guard measures at once rather than at its next minute.
    std::function<void(int line)> captureFileRefused;
    // Names in use by recordings not yet written, so a new one never takes them.
    bool nameInProgress(const QString& name, int exceptLine) const;

private:
    void AllocCaptureBuffers(int line);
    void QueueCaptureBuffer(int line);
    void SaveCaptureBuffer(int line, int buffer);
    void CloseCapture(int line);
    static void WaveInCallback(CaptureLine::Notices& notices, std::uint32_t msg);
    void TakeLastBuffer(int line);
    void watchForStall(int line);
    void keepUnsavedCapture(int line);
    void keepBlocks(int line, const QByteArray& blocks);

    Core& m_core;
    CaptureConversion& m_conversion;
    std::array<CaptureLine, kLineCount> m_lines;
    std::array<std::unique_ptr<Timer>, kLineCount> m_timChangeBuffer;
    std::array<std::unique_ptr<Wake>, kLineCount> m_bufferBack;
    std::array<std::shared_ptr<CaptureWake>, kLineCount> m_bufferBackLink;
    std::array<std::unique_ptr<Timer>, kLineCount> m_timer2;
};
