#pragma once

#include "base/AudioService.h"

// What every line backend's wave devices accept of formats and of the buffer
// headers they are handed, so that simulated lines and modem lines refuse the
// same mistakes with the same codes. Each check returns 0 or the error code and
// leaves the header as it was on an error.

// 8 kHz, 16-bit, mono PCM: the only format a line's wave-in records in.
bool IsLineWaveFormat(const WaveFormat& format);
// PCM a wave-out can convert to the line's format.
bool IsPlayableWaveFormat(const WaveFormat& format);

// Marks the header prepared; a wave-in buffer needs its memory, a wave-out
// buffer of no bytes may have none.
std::int32_t PrepareWaveInHeader(WaveHeader* header);
std::int32_t PrepareWaveOutHeader(WaveHeader* header);
// A header that may be queued: present, prepared and not already queued.
std::int32_t CheckWaveHeaderQueueable(const WaveHeader* header);
// A header the device still holds cannot be unprepared.
std::int32_t UnprepareWaveHeader(WaveHeader* header);
