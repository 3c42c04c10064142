#pragma once

#include "base/AudioService.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The wave devices of lines that hear a call as 8 kHz samples and play into it
// (voice modems, SIP accounts, simulated lines): one wave-in and one wave-out per line, with
// the handle checks, buffer queues and completions any wave device owes the
// program. What the sound is stays with the line: it adds what it hears to the
// line's capture samples and calls deliverCapture(), and it is handed every
// buffer written, converted to 8 kHz mono, to play and report with bufferPlayed().
class LineWaveDevices : public AudioService {
public:
    ~LineWaveDevices() override;

    // AudioService: device ids are line indexes (lineGetID).
    std::int32_t waveInOpen(std::uint32_t& handle, std::int32_t deviceId, const WaveFormat& format,
                            WaveCallbackFn callback) final;
    std::int32_t waveInPrepareHeader(std::uint32_t handle, WaveHeader* header) final;
    std::int32_t waveInAddBuffer(std::uint32_t handle, WaveHeader* header) final;
    std::int32_t waveInStart(std::uint32_t handle) final;
    std::int32_t waveInReset(std::uint32_t handle) final;
    std::int32_t waveInUnprepareHeader(std::uint32_t handle, WaveHeader* header) final;
    std::int32_t waveInClose(std::uint32_t handle) final;
    std::int32_t waveOutOpen(std::uint32_t& handle, std::int32_t deviceId, const WaveFormat& format,
                             WaveCallbackFn callback) final;
    std::int32_t waveOutPrepareHeader(std::uint32_t handle, WaveHeader* header) final;
    std::int32_t waveOutWrite(std::uint32_t handle, WaveHeader* header) final;
    std::int32_t waveOutReset(std::uint32_t handle) final;
    std::int32_t waveOutUnprepareHeader(std::uint32_t handle, WaveHeader* header) final;
    std::int32_t waveOutClose(std::uint32_t handle) final;

protected:
    LineWaveDevices();

    // A line's part of its wave devices, kept in the line so that its own code
    // sees whether capture is open and what waits to be captured.
    struct Sound {
        std::uint32_t& waveIn;
        std::uint32_t& waveOut;
        std::vector<std::int16_t>& rxFifo;
    };
    virtual Sound waveSound(int device) = 0;
    virtual int waveDeviceCount() const = 0;
    // Hands a wave callback to the program's thread, after the call that caused it.
    virtual void postWaveDelivery(std::function<void()> delivery) = 0;
    virtual void waveCaptureStarted(int device) { (void)device; }
    virtual void waveCaptureClosed(int device) { (void)device; }
    // Before a buffer is queued and before a reset: a line that makes its
    // capture samples only when asked brings them up to now (and delivers them).
    virtual void waveCaptureCatchUp(int device) { (void)device; }
    // A buffer has been queued on the line's wave-in.
    virtual void waveCaptureQueued(int device) { (void)device; }
    // What an operation answers before it runs, 0 to let it run: a line that
    // injects faults answers for `operation` (the interface function's name) on
    // `device` (-1: a device id or handle that names none).
    virtual std::int32_t injected(const char* operation, int device)
    {
        (void)operation;
        (void)device;
        return 0;
    }
    // `pcm` of buffer `header` written to wave-out `handle`, to be played.
    virtual void playWaveBuffer(int device, std::uint32_t handle, WaveHeader* header,
                                std::vector<std::int16_t>&& pcm) = 0;
    // waveOutReset: every buffer of `handle` not yet played goes back through bufferPlayed().
    virtual void returnWaveBuffers(int device, std::uint32_t handle) = 0;
    // Whether buffers of `handle` still wait to be played.
    virtual bool waveBuffersQueued(int device, std::uint32_t handle) const = 0;

    // Fills the line's queued capture buffers from its capture samples.
    void deliverCapture(int device);
    // Samples the front buffer of the line's started wave-in holds; 0 while
    // capture is stopped or no buffer is queued.
    std::size_t captureRoomSamples(int device) const;
    // Buffer `header` of wave-out `handle` has been played (or given back).
    void bufferPlayed(std::uint32_t handle, WaveHeader* header);

private:
    struct WaveIn {
        int device = 0;
        WaveCallbackFn callback;
        std::deque<WaveHeader*> queue;
        bool started = false;
    };
    struct WaveOut {
        int device = 0;
        WaveFormat format;
        WaveCallbackFn callback;
    };

    // The line of a wave handle, -1 for a handle that is not open.
    int inDevice(std::uint32_t handle) const;
    int outDevice(std::uint32_t handle) const;
    void postWave(const WaveCallbackFn& callback, std::uint32_t handle, std::uint32_t msg,
                  WaveHeader* header);

    std::map<std::uint32_t, std::unique_ptr<WaveIn>> m_ins;
    std::map<std::uint32_t, std::unique_ptr<WaveOut>> m_outs;
    std::uint32_t m_next = 1;
};
