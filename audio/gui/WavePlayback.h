#pragma once

#include "base/Result.h"

#include <QBuffer>
#include <QObject>
#include <memory>

class QAudioSink;

// Plays one sound file on the default sound output: decoded whole by FFmpeg (any
// WAVE codec) to the line format, then fed to the sink from memory.
class WavePlayback : public QObject {
    Q_OBJECT
public:
    explicit WavePlayback(QObject* parent = nullptr);
    ~WavePlayback() override;

    Result Play(const QString& path);
    void Stop();
    bool isPlaying() const { return m_sink != nullptr; }

signals:
    // The sound has been played to its end (not sent when stopped).
    void finished();

private:
    std::unique_ptr<QAudioSink> m_sink;
    QByteArray m_pcm;
    QBuffer m_buffer;
};
