/*
 * Decodes a whole file into m_pcm, wraps it in m_buffer and lets a QAudioSink pull from that
 * buffer. The sink's existence is the playing state: Play() creates it, and Stop() gives it up
 * both on request and at the natural end.
 */
#include "audio/gui/WavePlayback.h"

#include "audio/AudioFileDecoder.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

WavePlayback::WavePlayback(QObject* parent) : QObject(parent) {}

WavePlayback::~WavePlayback()
{
    Stop();
}

Result WavePlayback::Play(const QString& path)
{
    // Also closes m_buffer, since QBuffer refuses setData() while open.
    Stop();
    ResultOr<std::vector<std::int16_t>> decoded = DecodeToPcm8kMono(path);
    if (!decoded)
        return decoded.result();
    std::vector<std::int16_t> samples = std::move(decoded).value();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return Result::failure(QStringLiteral("no sound output device"));
    QAudioFormat format;
    format.setSampleRate(kLineSampleRateHz);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    m_pcm = QByteArray(reinterpret_cast<const char*>(samples.data()),
                       static_cast<qsizetype>(samples.size() * sizeof(std::int16_t)));
    m_buffer.setData(m_pcm);
    if (!m_buffer.open(QIODevice::ReadOnly))
        return Result::failure(m_buffer.errorString());
    m_sink = std::make_unique<QAudioSink>(device, format);
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // A sink also goes idle when it runs short of data; only an exhausted buffer means the
        // end.
        if (state == QAudio::IdleState && m_buffer.atEnd()) {
            // Stopping before the signal lets a slot start the next file from finished().
            Stop();
            emit finished();
        }
    });
    m_sink->start(&m_buffer);
    if (m_sink->error() != QAudio::NoError) {
        Stop();
        return Result::failure(QStringLiteral("the sound output refused to play"));
    }
    return {};
}

void WavePlayback::Stop()
{
    if (m_sink) {
        // Disconnected first, so the state change caused by stop() does not come back into the
        // handler above.
        m_sink->disconnect(this);
        m_sink->stop();
        // Deleted from the event loop: Stop may run inside the sink's own signal.
        m_sink.release()->deleteLater();
    }
    m_buffer.close();
}
