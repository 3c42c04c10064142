#pragma once

#include "audio/LineFormatConversion.h"
#include "base/AudioService.h"
#include "base/Clock.h"
#include "base/LineTable.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

struct Core;
class Capture;
class LinePlayer;

// A greeting file's format and sample bytes, as they stand in its "data" chunk.
struct GreetingWave {
    WaveFileFormat format;
    QByteArray samples;
    // The "data" chunk's size says more than the file holds (a cut-off copy, a
    // header that lies): the samples are what it does hold.
    bool cutShort = false;
};

// RIFF WAVE reading: the "fmt " chunk (at least 16 bytes) and the "data" chunk
// after it, other chunks skipped. Empty when `file` is no such WAVE file or its
// block alignment is 0; the samples are not converted.
std::optional<GreetingWave> ReadGreetingWave(const QByteArray& file);

// Per-line state of the greeting playback.
struct GreetingLine {
    QByteArray greetingMemory; // the greeting's samples, in the line's format
    std::int32_t greetingBlocks = 0;
    std::int16_t greetingLoaded = 0; // -1 when the last LoadGreeting succeeded
    std::uint32_t greetedCall = 0;   // the call the greeting was started for
};

// Greeting playback on the line (unit `Wave`): on a call the system answered,
// Greeting.wav of the data folder is played into the line in one buffer through
// the line's player; `Timer3` notices the end, closes the device and asks for
// the "*" tone.
//
// The greeting is held in the line's own format, 8 kHz 16-bit mono: a file of
// another PCM or float format is converted when loaded.
class Greeting {
public:
    Greeting(Core& core, Capture& capture, LinePlayer& player);
    ~Greeting();

    void StartGreeting(int line);
    // The call has gone: `Timer3` stops and the playback is closed, so no tone
    // reaches whatever call the line has next, and that call is greeted afresh.
    void StopGreeting(int line);
    // The file a call the system answered is greeted with.
    QString greetingFile(int line) const;
    // Reads the file through ReadGreetingWave and converts it to the line's
    // format. Sets greetingLoaded: 0 for a file cut short, one whose sizes point
    // past its end, or one without a whole block of samples.
    void LoadGreeting(const QString& path, int line);
    void PlayGreeting(std::int32_t deviceId, int line);
    void Timer3_Timer(int line);

    Timer& Timer3(int line) { return *m_timer3[line]; }
    GreetingLine& lineState(int line) { return m_lines[line]; }
    // The format of the greeting last loaded on any line.
    const WaveFormat& greetingFormat() const { return m_greetingFormat; }

private:
    void CloseGreetingPlayback(int line);
    void freeMemory(int line);

    Core& m_core;
    Capture& m_capture;
    LinePlayer& m_player;
    WaveFormat m_greetingFormat;
    // Says once why the greeting file cannot be played; again only when the
    // reason changes (another file put there), not at every call.
    void reportUnusable(const QString& path, const QString& why);
    void reportOnce(int textId, const QString& path, const QString& why);
    QString m_reportedProblem;
    std::array<GreetingLine, kLineCount> m_lines;
    std::array<std::unique_ptr<Timer>, kLineCount> m_timer3;
};
