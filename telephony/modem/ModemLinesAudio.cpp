// The call's wave devices on a voice modem: capture of what the modem receives
// and playback into the line through its transmit stream.

#include "base/Clock.h"
#include "telephony/modem/ModemLines.h"

LineWaveDevices::Sound ModemLines::waveSound(int device)
{
    Line& l = *m_lines[static_cast<std::size_t>(device)];
    return Sound{l.waveIn, l.waveOut, l.rxFifo};
}

// The modem's receive stream runs while capture is open.
void ModemLines::waveCaptureStarted(int device)
{
    Line& l = *m_lines[static_cast<std::size_t>(device)];
    // Silence is owed from this moment on: onTick adds 8 zero samples for each millisecond since
    // lastFillMs, so a value 5 seconds old would put 40000 zeros before the first sound.
    l.lastFillMs = m_clock.nowMs();
    l.updateTick();
}

void ModemLines::waveCaptureClosed(int device)
{
    m_lines[static_cast<std::size_t>(device)]->updateTick();
}

void ModemLines::playWaveBuffer(int device, std::uint32_t handle, WaveHeader* header,
                                std::vector<std::int16_t>&& pcm)
{
    Line& l = *m_lines[static_cast<std::size_t>(device)];
    Line::TxItem item;
    item.pcm = std::move(pcm);
    item.waveHandle = handle;
    item.header = header;
    if (Line::Call* c = l.current())
        c->machineSpoke = true;
    // The item goes in first, because updateTick and steer both look at whether tx is empty.
    // Without a connected call steer does nothing, and the next tick hands the buffer back as
    // played.
    l.tx.push_back(std::move(item));
    l.updateTick();
    l.steer();
}

void ModemLines::returnWaveBuffers(int device, std::uint32_t handle)
{
    returnAllPlayback(*m_lines[static_cast<std::size_t>(device)], handle);
}

bool ModemLines::waveBuffersQueued(int device, std::uint32_t handle) const
{
    for (const auto& item : m_lines[static_cast<std::size_t>(device)]->tx)
        if (item.waveHandle == handle)
            return true;
    return false;
}

// Items finish strictly from the front. One of 1600 samples that started at position 800 is done
// once played reaches 2400; a negative played finishes everything, sent or not.
void ModemLines::completePlayed(Line& l, std::int64_t played)
{
    while (!l.tx.empty()) {
        Line::TxItem& item = l.tx.front();
        const bool done =
            played < 0 || (item.sent >= item.pcm.size() && item.startPos >= 0 &&
                           item.startPos + static_cast<std::int64_t>(item.pcm.size()) <= played);
        if (!done)
            return;
        // Taken out of the queue before anything is reported, as pop_front ends the life of the
        // element that item refers to.
        Line::TxItem finished = std::move(item);
        l.tx.pop_front();
        if (finished.waveHandle != 0) {
            bufferPlayed(finished.waveHandle, finished.header);
        } else {
            auto c = l.calls.find(finished.hCall);
            // A tone whose call is gone or no longer generating ends without an event.
            if (c != l.calls.end() && c->second.generating) {
                c->second.generating = false;
                postLineEvent(l, finished.hCall, tapi::LINE_GENERATE, tapi::LINEGENERATETERM_DONE);
            }
        }
    }
}

void ModemLines::returnAllPlayback(Line& l, std::uint32_t onlyHandle)
{
    // Buffers of this handle go back even if unheard, while the other items keep their order.
    for (auto it = l.tx.begin(); it != l.tx.end();) {
        if (it->waveHandle != onlyHandle) {
            ++it;
            continue;
        }
        bufferPlayed(onlyHandle, it->header);
        it = l.tx.erase(it);
    }
}
