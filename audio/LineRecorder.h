#pragma once

#include "base/AudioService.h"
#include "base/Clock.h"
#include "base/LineTable.h"

#include <QByteArray>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

struct Core;
class Capture;

// Records what the caller says on a line into memory, as the line's 8 kHz
// 16-bit mono: a greeting spoken by phone. Not a message: nothing reaches the
// recording folder or the lists. One buffer of a second is with the device at a
// time; a timer takes each one back as the device returns it.
class LineRecorder {
public:
    static constexpr std::uint32_t kBufferBytes = 16000;
    static constexpr int kPollMs = 100;
    // A greeting longer than this is cut there.
    static constexpr qint64 kMaxBytes = 16000ll * 120;

    LineRecorder(Core& core, Capture& capture);
    ~LineRecorder();
    LineRecorder(const LineRecorder&) = delete;
    LineRecorder& operator=(const LineRecorder&) = delete;

    // Starts recording the line's call. False when the device cannot be opened
    // or started.
    bool start(int line);
    // Ends it: `done` gets what was recorded once the device has handed back its
    // last buffer (from a timer tick, never from inside `stop`).
    void stop(int line, std::function<void(QByteArray samples)> done);
    // Ends it at once and throws it away: the call has gone.
    void cancel(int line);
    bool isRecording(int line) const;

private:
    struct Line {
        std::uint32_t hWaveIn = 0;
        WaveHeader header{};
        std::unique_ptr<char[]> buffer;
        QByteArray samples;
        std::shared_ptr<std::atomic<int>> filled = std::make_shared<std::atomic<int>>(0);
        bool active = false;
        bool stopping = false;
        bool lastTaken = false;
        std::int64_t stopMs = 0;
        std::function<void(QByteArray)> done;
        std::unique_ptr<Timer> poll;
    };
    void tick(int line);
    bool queue(int line);
    void close(int line);

    Core& m_core;
    Capture& m_capture;
    std::array<Line, kLineCount> m_lines;
};
