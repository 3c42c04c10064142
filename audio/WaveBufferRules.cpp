/*
 * Checks wave formats and moves buffer headers between unprepared and prepared by their flag bits
 * alone. A header is prepared, checked before queueing, and unprepared once the device has let go
 * of it; the in-queue bit is read here but not changed.
 */
#include "audio/WaveBufferRules.h"

using namespace wave;

bool IsLineWaveFormat(const WaveFormat& f)
{
    return f.formatTag == 1 && f.channels == 1 && f.samplesPerSec == 8000 &&
           f.bitsPerSample == 16 && f.blockAlign == 2;
}

bool IsPlayableWaveFormat(const WaveFormat& f)
{
    // The block size must agree with the other fields: 16-bit stereo needs 2 * 16 / 8 = 4.
    return f.formatTag == 1 && (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.channels >= 1 &&
           f.channels <= 8 && f.samplesPerSec >= 1000 && f.samplesPerSec <= 384000 &&
           f.blockAlign == f.channels * f.bitsPerSample / 8;
}

std::int32_t PrepareWaveInHeader(WaveHeader* header)
{
    if (!header || !header->data)
        return MMSYSERR_INVALPARAM;
    header->flags |= WHDR_PREPARED;
    return 0;
}

std::int32_t PrepareWaveOutHeader(WaveHeader* header)
{
    if (!header || (!header->data && header->bufferLength > 0))
        return MMSYSERR_INVALPARAM;
    header->flags |= WHDR_PREPARED;
    return 0;
}

std::int32_t CheckWaveHeaderQueueable(const WaveHeader* header)
{
    if (!header)
        return MMSYSERR_INVALPARAM;
    // Tested before the queue bit, so an unprepared header reports that first.
    if (!(header->flags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header->flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    return 0;
}

std::int32_t UnprepareWaveHeader(WaveHeader* header)
{
    if (!header)
        return MMSYSERR_INVALPARAM;
    if (header->flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    // Clearing an already clear bit changes nothing, so unpreparing twice succeeds.
    header->flags &= ~WHDR_PREPARED;
    return 0;
}
