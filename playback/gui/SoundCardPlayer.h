#pragma once

#include "playback/MediaPlayer.h"

#include <QObject>
#include <memory>
#include <vector>

class QAudioSink;
class PcmSource;

// The media player on the sound server's default output: the whole file is decoded
// by FFmpeg when it is opened (any WAVE codec, TrueSpeech included) to the line's
// format, 8000 Hz 16-bit mono, which the sound server resamples for the card.
// Recordings are telephone sound, so nothing is lost by that for them.
class SoundCardPlayer final : public QObject, public MediaPlayer {
public:
    SoundCardPlayer();
    ~SoundCardPlayer() override;

    Result open(const QString& path) override;
    Result play() override;
    Result pause() override;
    Result seek(std::int64_t positionMs) override;
    void close() override;
    std::optional<std::int64_t> lengthMs() const override;
    std::optional<std::int64_t> positionMs() const override;
    std::optional<QString> mode() const override;
    QString fault() const override;

private:
    std::unique_ptr<PcmSource> m_source;
    std::unique_ptr<QAudioSink> m_sink;
    std::int64_t m_lengthMs = 0;
};
