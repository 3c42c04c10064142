#pragma once

#include "app/Program.h"
#include "audio/TrueSpeechCaptureConversion.h"
#include "tests/support/ForwardingAudio.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TempHome.h"
#include "tests/support/WatchedClock.h"

#include <QByteArray>
#include <map>
#include <memory>

// Passes every operation through to the lines' own audio, noting when each
// capture buffer comes back and how many bytes it holds.
class HandOverTap final : public ForwardingAudio {
public:
    HandOverTap(AudioService& inner, WatchedClock& clock) : ForwardingAudio(inner), m_clock(clock)
    {
    }

    std::map<std::uint32_t, double> returnedAtMs;
    qint64 bytesReturned = 0;
    // From a buffer's return to the next buffer queued on that device: how long
    // the line's sound went without a buffer to fill.
    WatchedClock::Lateness handOver, handOverRun;

    std::int32_t waveInOpen(std::uint32_t& handle, std::int32_t id, const WaveFormat& f,
                            WaveCallbackFn cb) override;
    std::int32_t waveInAddBuffer(std::uint32_t h, WaveHeader* w) override;
    std::int32_t waveInClose(std::uint32_t h) override;

private:
    WatchedClock& m_clock;
    std::map<std::uint32_t, bool> m_waitingForBuffer;
};

// Our encoder, timing how long after its return each capture buffer reaches it
// (after the hand-over, the capture yields once before encoding).
class TimedEncoder final : public CaptureConversion {
public:
    explicit TimedEncoder(WatchedClock& clock) : m_clock(clock) {}
    const HandOverTap* tap = nullptr;
    const Core* core = nullptr;
    WatchedClock::Lateness toEncoder, toEncoderRun;
    qint64 bytesConverted = 0;

    void OpenTrueSpeechStream(int line) override { m_inner.OpenTrueSpeechStream(line); }
    std::int32_t ConvertCaptureBuffer(int line, const char* pcm, std::uint32_t bytes,
                                      std::vector<std::uint8_t>& out) override;
    void CloseTrueSpeechStream(int line) override { m_inner.CloseTrueSpeechStream(line); }

private:
    WatchedClock& m_clock;
    TrueSpeechCaptureConversion m_inner;
};

// The assembled program in this process on the real clock, watched: simulated
// lines driven by a scenario, every timer's lateness (WatchedClock), every
// capture buffer's hand-over and how long it took to reach the encoder, and
// whether each captured byte was encoded. The soak, the benchmarks and the
// tests of timing under load share it.
class WatchedProgram {
public:
    WatchedProgram() = default;
    ~WatchedProgram();

    // Writes the settings (built for `home`) and the scenario, prepares the
    // data folder with the demonstration's greeting, then program entry, the
    // main window's load and the scenario's start. An empty string, or why not.
    QString start(const QByteArray& settings, const QByteArray& scenario);
    // Runs the event loop until the program has ended or `limitMs` passed.
    bool runUntilEnded(int limitMs);

    // Captured bytes that never reached the encoder.
    qint64 lostBytes() const;
    // How many of the recordings FFmpeg decodes to some sound.
    int decodedRecordings() const;

    TempHome home;
    WatchedClock clock;
    std::unique_ptr<Program> program;
    std::unique_ptr<HandOverTap> tap;
    TimedEncoder* encoder = nullptr; // owned by the program
    std::unique_ptr<HeadlessFrontEnd> frontEnd;
};
