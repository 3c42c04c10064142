#pragma once

#include "base/Result.h"

#include <QString>
#include <cstdint>
#include <optional>

// The sound card's media player: one device for the whole program, shared by the
// main window's player panel and the browse window, so at most one recording plays
// at a time. Times are milliseconds from the start of the file.
//
// A query answers nothing (nullopt) when it fails, which is what the player's
// logic takes for "no file open": a file that could not be decoded, or no sound
// device to play it on.
class MediaPlayer {
public:
    // The mode words the player's logic compares with (first seven characters).
    static constexpr const char* kPlaying = "playing";
    static constexpr const char* kPaused = "paused";
    static constexpr const char* kStopped = "stopped";

    virtual ~MediaPlayer() = default;

    // Opens a sound file of any WAVE codec, positioned at 0 and stopped. Fails,
    // leaving nothing open, when the file cannot be decoded or there is no sound
    // device. Opening while a file is open fails too: close first.
    virtual Result open(const QString& path) = 0;
    // Plays from the current position; resumes after pause. At the end of the file
    // the mode becomes "stopped" on its own.
    virtual Result play() = 0;
    virtual Result pause() = 0;
    // Moves the position (clamped to the length) and keeps the mode: playing goes
    // on from there, paused or stopped waits there.
    virtual Result seek(std::int64_t positionMs) = 0;
    // Stops and forgets the file; closing when nothing is open does nothing.
    virtual void close() = 0;

    virtual std::optional<std::int64_t> lengthMs() const = 0;
    virtual std::optional<std::int64_t> positionMs() const = 0;
    // "playing", "paused" or "stopped".
    virtual std::optional<QString> mode() const = 0;
    // Why the open file stopped before its end (the sound device or its server
    // went away); empty while nothing went wrong.
    virtual QString fault() const { return {}; }
};

// The player of a program without a sound card (headless runs): nothing opens,
// every query fails, so the logic shows "0s" and stops at its first poll.
class NoSoundDevice final : public MediaPlayer {
public:
    Result open(const QString&) override
    {
        return Result::failure(QStringLiteral("no sound device"));
    }
    Result play() override { return Result::failure(QStringLiteral("nothing open")); }
    Result pause() override { return Result::failure(QStringLiteral("nothing open")); }
    Result seek(std::int64_t) override { return Result::failure(QStringLiteral("nothing open")); }
    void close() override {}
    std::optional<std::int64_t> lengthMs() const override { return std::nullopt; }
    std::optional<std::int64_t> positionMs() const override { return std::nullopt; }
    std::optional<QString> mode() const override { return std::nullopt; }
};
