#pragma once

#include "playback/OneShotSound.h"

#include <QBuffer>
#include <QByteArray>
#include <memory>

class QAudioSink;

// The one-shot sound on the default sound output of the sound server: the file
// is decoded with FFmpeg to the line format, widened to what the output takes
// when it does not take 8 kHz mono, and handed to a QAudioSink that plays it
// from memory. Lives on the UI thread; destroying it stops the sound.
class QtOneShotSound final : public OneShotSound {
public:
    QtOneShotSound();
    ~QtOneShotSound() override;
    QtOneShotSound(const QtOneShotSound&) = delete;
    QtOneShotSound& operator=(const QtOneShotSound&) = delete;

    void play(const QString& path) override;

private:
    void stop();

    std::unique_ptr<QAudioSink> m_sink;
    QByteArray m_pcm;
    QBuffer m_buffer;
};
