/*
 * Gives tests an audio service in which nothing works until a subclass makes it work. It holds no
 * state, and both opens leave the caller's handle variable unwritten, so only the return code
 * tells the outcome.
 */
#pragma once

#include "base/AudioService.h"

// The base of every audio test double: each operation refuses with
// MMSYSERR_NOTSUPPORTED, opens no device and calls no callback, so a double
// overrides only what its tests exercise.
class RefusingAudio : public AudioService {
public:
    // Shared by all the operations, so a test can compare against this name.
    static constexpr std::int32_t kRefused = wave::MMSYSERR_NOTSUPPORTED;

    // The callback is dropped, not stored; a double that wants to deliver buffers must override
    // this and keep it.
    std::int32_t waveInOpen(std::uint32_t&, std::int32_t, const WaveFormat&,
                            WaveCallbackFn) override
    {
        return kRefused;
    }
    std::int32_t waveInPrepareHeader(std::uint32_t, WaveHeader*) override { return kRefused; }
    std::int32_t waveInAddBuffer(std::uint32_t, WaveHeader*) override { return kRefused; }
    std::int32_t waveInStart(std::uint32_t) override { return kRefused; }
    std::int32_t waveInReset(std::uint32_t) override { return kRefused; }
    std::int32_t waveInUnprepareHeader(std::uint32_t, WaveHeader*) override { return kRefused; }
    std::int32_t waveInClose(std::uint32_t) override { return kRefused; }
    // Playback refuses separately from recording, so a double can enable one direction and leave
    // the other failing.
    std::int32_t waveOutOpen(std::uint32_t&, std::int32_t, const WaveFormat&,
                             WaveCallbackFn) override
    {
        return kRefused;
    }
    std::int32_t waveOutPrepareHeader(std::uint32_t, WaveHeader*) override { return kRefused; }
    std::int32_t waveOutWrite(std::uint32_t, WaveHeader*) override { return kRefused; }
    std::int32_t waveOutReset(std::uint32_t) override { return kRefused; }
    std::int32_t waveOutUnprepareHeader(std::uint32_t, WaveHeader*) override { return kRefused; }
    std::int32_t waveOutClose(std::uint32_t) override { return kRefused; }
};
