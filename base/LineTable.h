#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The state of the one to four watched lines and the few values the telephony and
// audio code share. A line index (0..3) is at once the line device identifier,
// the index of every per-line array and of every per-line timer.
constexpr int kLineCount = 4;

struct LineState {
    std::uint32_t hLine = 0;         // 0 when the line is not open
    std::uint32_t hCall = 0;         // 0 when the line has no call
    std::uint32_t lineMediaMode = 0; // 8 automated voice, 4 interactive voice, 0 none
    // Learnt ring intervals in ms, k = 1..6 at [k-1]; the first 0 means calibration mode.
    std::array<std::int32_t, 6> ringInterval{};
    std::array<std::int32_t, 6> learntInterval{}; // measured by this run's calibration
    // The gap in ms between the rings of a line that rings on a clock of its own
    // (a SIP line), 0 for a line whose cadence is learnt. Such a line needs no
    // calibration, and a missing ring never means a pickup on it: when another
    // phone answers, the far end says so by ending the call.
    std::int32_t ownRingCadence = 0;
    double lastRingTime = 0;         // ms, previous ring while calibrating
    std::int32_t autoAnswered = 0;   // 1: the system answered after ringsToAnswer rings
    std::int16_t dialOutPending = 0; // -1: dialled, its recording starts at CONNECTED
    std::int32_t recording = 0;      // 1 while the capture runs
    std::uint32_t hWaveIn = 0;
    double recordStart = 0; // ms on the monotonic clock when capture started
    std::int32_t waveDeviceId = -1;
    std::int16_t greetingPlaying = 0;
    QString recordKind;   // "A", "M" or "O"
    QString callerSuffix; // "~" + number, or empty
    QString digits;       // keypad digits since the last command
    // The caller is on the block list: 0 no, 1 hang up, 2 Blocked.wav then hang
    // up, 3 left ringing. Such a call is never answered by count, never taken as
    // picked up when its rings stop, and never recorded.
    std::int16_t blocked = 0;
    // 1: the answered call hears its greeting and is hung up, with no tone and
    // no recording. Set when the greeting is chosen, cleared with the call.
    std::int16_t announceOnly = 0;
    std::int32_t digitIdleTicks = 0;
    // When the line last sent the "*" tone (ms on the clock), -1 never: that
    // key, or its echo, heard back is not the caller's.
    std::int64_t ownToneMs = -1;
};

struct LineTable {
    std::uint32_t hLineApp = 0;
    std::int32_t lineDeviceCount = 0; // at most 4
    std::uint32_t lineApiVersion = 0;
    std::int32_t ringsToAnswer = 0;
    std::int32_t maxRecordSeconds = 0;
    QString callerNumber;
    QString callerName;
    bool calibrationDone = false;
    std::int32_t popCallerId = 0;
    std::int32_t minimizeOnStart = 0;
    QString saveFolder; // ends in "/"
    QString tempFolder; // ends in "/"
    std::array<LineState, kLineCount> line{};

    // Handles of the telephony service to zero: the application, lines and calls.
    void ResetLineTable()
    {
        hLineApp = 0;
        for (auto& l : line) {
            l.hLine = 0;
            l.hCall = 0;
        }
    }
    // Lowest index first; -1 when no line matches (such events are ignored).
    int lineOfCall(std::uint32_t hCall) const
    {
        for (int n = 0; n < kLineCount; ++n)
            if (hCall != 0 && line[n].hCall == hCall)
                return n;
        return -1;
    }
    int lineOfLine(std::uint32_t hLine) const
    {
        for (int n = 0; n < kLineCount; ++n)
            if (hLine != 0 && line[n].hLine == hLine)
                return n;
        return -1;
    }
};
