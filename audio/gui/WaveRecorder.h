#pragma once

#include "audio/PcmWaveWriter.h"
#include "base/Result.h"

#include <QAudioDevice>
#include <QObject>
#include <memory>

class QAudioSource;
class QIODevice;

// Records from a sound card input (the default one unless told) into a 16-bit
// mono PCM RIFF WAVE file at 8000 samples per second, the line's own format, so a
// greeting plays into the line unconverted. The file takes its name only when
// Stop saves it (PcmWaveWriter); Cancel, a failure or closing the program leaves
// an earlier file of that name as it was.
class WaveRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kSampleRateHz = 8000;

    explicit WaveRecorder(QAudioDevice device = {}, QObject* parent = nullptr);
    ~WaveRecorder() override;

    // Starts recording for `path`. Fails when there is no input device, it
    // refuses the format, or the temporary file cannot be written.
    Result Start(const QString& path);
    // Takes what the device still holds, then saves the file under its name.
    Result Stop();
    void Cancel();

    bool isRecording() const { return m_source != nullptr; }
    // Sample bytes recorded so far.
    qint64 recordedBytes() const { return m_writer ? m_writer->dataBytes() : 0; }

signals:
    // The device or the disk failed while recording; the recording is discarded.
    void failed(const QString& why);

private:
    void takeAvailable();
    void fail(const QString& why);
    void release();

    QAudioDevice m_device;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_input = nullptr; // owned by m_source
    std::unique_ptr<PcmWaveWriter> m_writer;
    Result m_error;
};
