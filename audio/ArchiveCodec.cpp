/*
 * Fills the archive's two codec callbacks from the phone audio transcoder and the file decoder,
 * handing their failures on.
 */
#include "audio/ArchiveCodec.h"

#include "audio/AudioFileDecoder.h"
#include "audio/PhoneAudio.h"

recordingarchive::Codec PhoneAudioArchiveCodec()
{
    recordingarchive::Codec codec;
    codec.toMp3 = [](const QString& path) -> ResultOr<std::pair<QByteArray, qint64>> {
        ResultOr<PhoneAudio> audio = TranscodeToPhoneAudio(path);
        if (!audio)
            return audio.result();
        return std::pair<QByteArray, qint64>(std::move(audio.value().bytes),
                                             audio.value().lengthMs);
    };
    codec.decodedMs = [](const QString& path) -> ResultOr<qint64> {
        const ResultOr<std::vector<std::int16_t>> pcm = DecodeToPcm8kMono(path);
        if (!pcm)
            return pcm.result();
        // Multiplied in 64 bits before dividing, which keeps the milliseconds: 12000 samples give
        // 12000 * 1000 / 8000 = 1500.
        return static_cast<qint64>(pcm.value().size()) * 1000 / kLineSampleRateHz;
    };
    return codec;
}
