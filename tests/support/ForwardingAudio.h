/*
 * Hands audio operations to another service and returns its results as they are, keeping no state
 * beyond a reference to that service. Handles, headers and callbacks pass through untranslated, so
 * the caller works with the wrapped service's own handles and gets its own header pointers back. A
 * derived class steps in by overriding an operation and calling the same one on inner().
 */
#pragma once

#include "base/AudioService.h"

// The base of the audio doubles that watch or bend a real service: each
// operation goes to `inner` unchanged, callbacks included, so a double overrides
// only the operations it watches and passes them on through `inner()`.
class ForwardingAudio : public AudioService {
public:
    // The service is not owned and must outlive this object.
    explicit ForwardingAudio(AudioService& inner) : m_inner(inner) {}

    std::int32_t waveInOpen(std::uint32_t& handle, std::int32_t id, const WaveFormat& format,
                            WaveCallbackFn callback) override
    {
        // The wrapped service receives the caller's callback itself, so its events bypass this
        // class. To see them, a derived class has to override the open and pass a callback of its
        // own.
        return m_inner.waveInOpen(handle, id, format, std::move(callback));
    }
    std::int32_t waveInPrepareHeader(std::uint32_t h, WaveHeader* w) override
    {
        return m_inner.waveInPrepareHeader(h, w);
    }
    std::int32_t waveInAddBuffer(std::uint32_t h, WaveHeader* w) override
    {
        return m_inner.waveInAddBuffer(h, w);
    }
    std::int32_t waveInStart(std::uint32_t h) override { return m_inner.waveInStart(h); }
    std::int32_t waveInReset(std::uint32_t h) override { return m_inner.waveInReset(h); }
    std::int32_t waveInUnprepareHeader(std::uint32_t h, WaveHeader* w) override
    {
        return m_inner.waveInUnprepareHeader(h, w);
    }
    std::int32_t waveInClose(std::uint32_t h) override { return m_inner.waveInClose(h); }
    std::int32_t waveOutOpen(std::uint32_t& handle, std::int32_t id, const WaveFormat& format,
                             WaveCallbackFn callback) override
    {
        return m_inner.waveOutOpen(handle, id, format, std::move(callback));
    }
    std::int32_t waveOutPrepareHeader(std::uint32_t h, WaveHeader* w) override
    {
        return m_inner.waveOutPrepareHeader(h, w);
    }
    std::int32_t waveOutWrite(std::uint32_t h, WaveHeader* w) override
    {
        return m_inner.waveOutWrite(h, w);
    }
    std::int32_t waveOutReset(std::uint32_t h) override { return m_inner.waveOutReset(h); }
    std::int32_t waveOutUnprepareHeader(std::uint32_t h, WaveHeader* w) override
    {
        return m_inner.waveOutUnprepareHeader(h, w);
    }
    std::int32_t waveOutClose(std::uint32_t h) override { return m_inner.waveOutClose(h); }

protected:
    // An override must go through this, since calling its own operation again would recurse.
    AudioService& inner() { return m_inner; }

private:
    AudioService& m_inner;
};
