#pragma once

#include "audio/CaptureConversion.h"
#include "tests/support/RefusingAudio.h"
#include "tests/support/RefusingTelephony.h"

#include <QStringList>
#include <array>
#include <deque>
#include <map>

// Wave devices of a call for tests: buffers are returned when the test says so,
// synchronously, through the same callback a backend would call. Every
// operation is recorded in `trace` ("in.open", "in.add", "in.reset", ...).
class FakeWaveDevices final : public RefusingAudio {
public:
    std::int32_t openResult = 0;
    std::int32_t startResult = 0;
    std::int32_t closeResult = 0; // when not 0 the device stays open and sends no notice
    std::int32_t outOpenResult = 0;
    std::int32_t outWriteResult = 0;
    QStringList trace;

    struct Device {
        bool input = true;
        std::int32_t deviceId = 0;
        WaveFormat format;
        WaveCallbackFn callback;
        std::deque<WaveHeader*> queue;
        bool closed = false;
        QByteArray played; // wave-out: what was written
    };
    std::map<std::uint32_t, Device> devices;

    // The input device opened last (0 when none).
    std::uint32_t lastIn() const { return m_lastIn; }
    std::uint32_t lastOut() const { return m_lastOut; }
    // Fills the queued buffer with `bytes` bytes of a sample ramp and returns it.
    bool returnBuffer(std::uint32_t handle, std::uint32_t bytes = 20000);
    // Number of buffers with the device.
    int queued(std::uint32_t handle) const;
    // The greeting has played: WOM_DONE.
    void finishPlayback(std::uint32_t handle);

    std::int32_t waveInOpen(std::uint32_t& handle, std::int32_t deviceId, const WaveFormat& format,
                            WaveCallbackFn callback) override;
    std::int32_t waveInPrepareHeader(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveInAddBuffer(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveInStart(std::uint32_t handle) override;
    std::int32_t waveInReset(std::uint32_t handle) override;
    std::int32_t waveInUnprepareHeader(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveInClose(std::uint32_t handle) override;
    std::int32_t waveOutOpen(std::uint32_t& handle, std::int32_t deviceId, const WaveFormat& format,
                             WaveCallbackFn callback) override;
    std::int32_t waveOutPrepareHeader(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveOutWrite(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveOutReset(std::uint32_t handle) override;
    std::int32_t waveOutUnprepareHeader(std::uint32_t handle, WaveHeader* header) override;
    std::int32_t waveOutClose(std::uint32_t handle) override;

private:
    Device* find(std::uint32_t handle);
    std::uint32_t m_next = 100;
    std::uint32_t m_lastIn = 0;
    std::uint32_t m_lastOut = 0;
    std::int16_t m_ramp = 0;
};

// Only lineGetID matters to the audio parts: it answers `waveDeviceId` per line
// (line n is hLine n + 1) or `result` when that is not 0.
class FakeLineIds final : public RefusingTelephony {
public:
    std::int32_t result = 0;
    std::int32_t inId = 7;
    std::int32_t outId = 9;
    std::int32_t lineGetID(std::uint32_t hLine, std::uint32_t hCall, std::uint32_t select,
                           const QString& deviceClass, std::int32_t& deviceId) override;
};

// A conversion with TrueSpeech's sizes but no codec: every 240 samples become
// one 32-byte block holding the line and a running block number, and samples
// short of a block lead the next buffer, as the real stream does.
class FakeTrueSpeechConversion final : public CaptureConversion {
public:
    QStringList trace;           // "open0", "convert0:20000", "close0"
    std::int32_t failResult = 0; // returned (and nothing converted) when not 0

    void OpenTrueSpeechStream(int line) override;
    std::int32_t ConvertCaptureBuffer(int line, const char* pcm, std::uint32_t byteCount,
                                      std::vector<std::uint8_t>& output) override;
    void CloseTrueSpeechStream(int line) override;

    // The block a line's stream produces as its n-th (from 0).
    static QByteArray block(int line, int n);

private:
    std::array<std::uint32_t, 4> m_carryBytes{};
    std::array<int, 4> m_blocks{};
};
