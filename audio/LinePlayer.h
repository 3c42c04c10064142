#pragma once

#include "base/AudioService.h"
#include "base/Clock.h"
#include "base/LineTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

struct Core;
class Capture;

// What plays into a line (not the computer's sound card): the line's wave-out
// device of the call, the same on modem, SIP and simulated lines. A play hands
// the device one buffer and learns of its end from the device's "done"; a
// device that never says so is given the buffer's length and some grace.
//
// Two ways in: `writeBuffer`/`closeBuffer`, one buffer whose "done" is stored
// in a flag the caller polls (the greeting and its `Timer3`); and `play`, a
// playlist of sound files joined into one buffer, whose end is told on the
// clock (the owner's calls). A file of the playlist that is missing or cannot
// be decoded is passed over: a prompt not recorded says nothing.
class LinePlayer {
public:
    // How often a playlist's end is looked for.
    static constexpr int kPollMs = 50;
    // How long past its length a playback may go unreported before it is taken
    // as played: a device that never says "done" must not hold the call.
    static constexpr std::int64_t kGraceMs = 5000;

    LinePlayer(Core& core, Capture& capture);
    ~LinePlayer();
    LinePlayer(const LinePlayer&) = delete;
    LinePlayer& operator=(const LinePlayer&) = delete;

    // Opens the line's device `deviceId` for `format` and writes `bytes` bytes
    // of `samples` (which must outlive the play) in one buffer. On success
    // `playing` is -1 until the device's callback (any thread) stores 0 into it.
    // False when the device cannot be opened or the buffer written.
    [[nodiscard]] bool writeBuffer(int line, std::int32_t deviceId, const WaveFormat& format,
                                   QByteArray& samples, std::uint32_t bytes, std::int16_t& playing);
    // Resets, unprepares and closes the line's device; results are ignored (the
    // sound is over either way). Nothing when no device is open.
    void closeBuffer(int line);

    // Stops whatever plays on the line, then plays `files` one after the other
    // as the line's 8 kHz mono. `ended` runs from a timer tick once all has
    // played (at once, from a tick, when nothing could be played); never after
    // `stop`. False when nothing was played.
    bool play(int line, const QStringList& files, std::function<void()> ended);
    // Silences the line at once; no end is told.
    void stop(int line);
    bool isPlaying(int line) const;
    // When the current play started (ms on the clock) and what it holds, in
    // samples; tells a test or a benchmark what went out.
    std::int64_t startedMs(int line) const { return m_lines[line].startedMs; }
    // When the last buffer written should have played to its end.
    std::int64_t endsMs(int line) const { return m_lines[line].endsMs; }
    qsizetype playedSamples(int line) const { return m_lines[line].memory.size() / 2; }

private:
    struct Line {
        std::uint32_t hWaveOut = 0;
        WaveHeader header{};
        QByteArray memory; // the playlist's samples
        std::int16_t playing = 0;
        std::int16_t mark = 0; // the last buffer's own value of a playing flag
        std::int64_t startedMs = 0;
        std::int64_t endsMs = 0; // when the device should have played it all
        bool listActive = false;
        std::function<void()> ended;
        std::unique_ptr<Timer> poll;
    };
    void pollTick(int line);

    Core& m_core;
    Capture& m_capture;
    std::array<Line, kLineCount> m_lines;
};
