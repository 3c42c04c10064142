#include "playback/gui/QtOneShotSound.h"

#include "audio/AudioFileDecoder.h"
#include "playback/OneShotSoundPcm.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFileInfo>
#include <QMediaDevices>

QtOneShotSound::QtOneShotSound() = default;

QtOneShotSound::~QtOneShotSound()
{
    stop();
}

void QtOneShotSound::stop()
{
    if (m_sink)
        m_sink->stop();
    m_sink.reset();
    m_buffer.close();
}

void QtOneShotSound::play(const QString& path)
{
    stop();
    if (!QFileInfo(path).isFile())
        return;
    ResultOr<std::vector<std::int16_t>> decoded = DecodeToPcm8kMono(path);
    if (!decoded || decoded.value().empty())
        return;
    std::vector<std::int16_t> samples = std::move(decoded).value();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(kLineSampleRateHz);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        // Most outputs take any rate; one that does not gets its own rate and
        // channel count, still as 16-bit samples.
        const QAudioFormat preferred = device.preferredFormat();
        format.setSampleRate(preferred.sampleRate());
        format.setChannelCount(preferred.channelCount());
        if (!device.isFormatSupported(format))
            return;
    }
    m_pcm = OneShotSoundPcm(samples, format.sampleRate(), format.channelCount());
    m_buffer.setData(m_pcm);
    if (!m_buffer.open(QIODevice::ReadOnly))
        return;
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_sink->start(&m_buffer);
}
