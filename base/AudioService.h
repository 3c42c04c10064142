#pragma once

#include <cstdint>
#include <functional>

// Waveform audio on a call's wave devices, with the meanings of winmm's wave-in and
// wave-out: buffers are queued, each comes back through the callback when filled
// (wave-in, bytesRecorded set) or played (wave-out); a reset returns the queued
// buffers at once. The telephony backend provides the devices (lineGetID gives
// their ids). Callbacks may run on another thread: a callback does one store into
// a per-line slot and nothing else; timers on the UI thread poll that slot.
namespace wave {

constexpr std::uint32_t WOM_DONE = 0x3BD;
constexpr std::uint32_t WIM_OPEN = 0x3BE;
constexpr std::uint32_t WIM_CLOSE = 0x3BF;
constexpr std::uint32_t WIM_DATA = 0x3C0;
constexpr std::uint32_t WOM_OPEN = 0x3BB;
constexpr std::uint32_t WOM_CLOSE = 0x3BC;

constexpr std::int32_t WAVE_MAPPER = -1;

// MMSYSERR codes, returned negated so every service speaks "0 or negative".
constexpr std::int32_t MMSYSERR_ERROR = -1;
constexpr std::int32_t MMSYSERR_BADDEVICEID = -2;
constexpr std::int32_t MMSYSERR_ALLOCATED = -4;
constexpr std::int32_t MMSYSERR_INVALHANDLE = -5;
constexpr std::int32_t MMSYSERR_NODRIVER = -6;
constexpr std::int32_t MMSYSERR_NOTSUPPORTED = -8;
constexpr std::int32_t MMSYSERR_INVALPARAM = -11;
constexpr std::int32_t WAVERR_BADFORMAT = -32;
constexpr std::int32_t WAVERR_STILLPLAYING = -33;
constexpr std::int32_t WAVERR_UNPREPARED = -34;

constexpr std::uint32_t WHDR_DONE = 0x1;
constexpr std::uint32_t WHDR_PREPARED = 0x2;
constexpr std::uint32_t WHDR_INQUEUE = 0x10;

} // namespace wave

// The layout of a WAVEFORMATEX (cbSize and extra bytes not needed for PCM).
struct WaveFormat {
    std::uint16_t formatTag = 1; // 1 PCM
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSec = 8000;
    std::uint32_t avgBytesPerSec = 16000;
    std::uint16_t blockAlign = 2;
    std::uint16_t bitsPerSample = 16;
};

struct WaveHeader {
    char* data = nullptr;
    std::uint32_t bufferLength = 0;
    std::uint32_t bytesRecorded = 0;
    std::uint32_t flags = 0;
};

// handle, message (WIM_DATA, WIM_CLOSE, WOM_DONE...), the returned header or null.
using WaveCallbackFn =
    std::function<void(std::uint32_t handle, std::uint32_t msg, WaveHeader* header)>;

class AudioService {
public:
    virtual ~AudioService() = default;

    [[nodiscard]] virtual std::int32_t waveInOpen(std::uint32_t& handle, std::int32_t deviceId,
                                                  const WaveFormat& format,
                                                  WaveCallbackFn callback) = 0;
    [[nodiscard]] virtual std::int32_t waveInPrepareHeader(std::uint32_t handle,
                                                           WaveHeader* header) = 0;
    [[nodiscard]] virtual std::int32_t waveInAddBuffer(std::uint32_t handle,
                                                       WaveHeader* header) = 0;
    [[nodiscard]] virtual std::int32_t waveInStart(std::uint32_t handle) = 0;
    [[nodiscard]] virtual std::int32_t waveInReset(std::uint32_t handle) = 0;
    [[nodiscard]] virtual std::int32_t waveInUnprepareHeader(std::uint32_t handle,
                                                             WaveHeader* header) = 0;
    // WIM_CLOSE comes back through the callback.
    [[nodiscard]] virtual std::int32_t waveInClose(std::uint32_t handle) = 0;

    // PCM of any rate/width/channels the device accepts; a backend converts to the
    // line's own format itself.
    [[nodiscard]] virtual std::int32_t waveOutOpen(std::uint32_t& handle, std::int32_t deviceId,
                                                   const WaveFormat& format,
                                                   WaveCallbackFn callback) = 0;
    [[nodiscard]] virtual std::int32_t waveOutPrepareHeader(std::uint32_t handle,
                                                            WaveHeader* header) = 0;
    [[nodiscard]] virtual std::int32_t waveOutWrite(std::uint32_t handle, WaveHeader* header) = 0;
    [[nodiscard]] virtual std::int32_t waveOutReset(std::uint32_t handle) = 0;
    [[nodiscard]] virtual std::int32_t waveOutUnprepareHeader(std::uint32_t handle,
                                                              WaveHeader* header) = 0;
    [[nodiscard]] virtual std::int32_t waveOutClose(std::uint32_t handle) = 0;
};
