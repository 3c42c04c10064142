#pragma once

#include <QString>

// A sound file played once on the computer's own sound output (never into a
// telephone line), the way the keypad menu calls the person at the computer.
// play() returns at once and the sound runs on by itself; a new play() replaces
// a sound still running. A file that is missing or cannot be decoded plays
// nothing and reports nothing: the caller has no way to act on it mid-call, and
// the keypad's journal line already says what was asked for.
class OneShotSound {
public:
    virtual ~OneShotSound() = default;
    virtual void play(const QString& path) = 0;
};
