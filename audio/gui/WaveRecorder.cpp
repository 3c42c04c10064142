/*
 * Pulls samples from an audio source as they arrive and appends them to a PcmWaveWriter. Start()
 * creates both, Stop() commits the file, and each way out passes through release(), which discards
 * whatever was not committed. An error during recording is kept in m_error, so that a later Stop()
 * can still report it.
 */
#include "audio/gui/WaveRecorder.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

WaveRecorder::WaveRecorder(QAudioDevice device, QObject* parent)
    : QObject(parent), m_device(std::move(device))
{
}

WaveRecorder::~WaveRecorder()
{
    Cancel();
}

Result WaveRecorder::Start(const QString& path)
{
    // A recording still running is discarded, not saved, when a new one starts.
    Cancel();
    const QAudioDevice device = m_device.isNull() ? QMediaDevices::defaultAudioInput() : m_device;
    if (device.isNull())
        return Result::failure(QStringLiteral("no sound input device"));
    QAudioFormat format;
    format.setSampleRate(kSampleRateHz);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return Result::failure(
            QStringLiteral("%1 cannot record 8000 Hz 16-bit mono").arg(device.description()));

    m_writer = std::make_unique<PcmWaveWriter>(path, kSampleRateHz);
    // The writer is opened before the device starts, so an unwritable path fails without touching
    // the sound input.
    if (Result opened = m_writer->Open(); !opened) {
        m_writer.reset();
        return opened;
    }
    // Forgets an earlier session's failure, which Stop() would otherwise go on returning.
    m_error = {};
    m_source = std::make_unique<QAudioSource>(device, format);
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        release();
        return Result::failure(QStringLiteral("%1 refused to record").arg(device.description()));
    }
    connect(m_input, &QIODevice::readyRead, this, &WaveRecorder::takeAvailable);
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State) {
        // An underrun is only a shortage of data and does not end the recording.
        if (m_source && m_source->error() != QAudio::NoError &&
            m_source->error() != QAudio::UnderrunError)
            fail(QStringLiteral("the sound input stopped (error %1)")
                     .arg(static_cast<int>(m_source->error())));
    });
    return {};
}

void WaveRecorder::takeAvailable()
{
    if (!m_input || !m_writer)
        return;
    const QByteArray bytes = m_input->readAll();
    if (bytes.isEmpty())
        return;
    if (Result written = m_writer->Append(bytes.constData(), bytes.size()); !written)
        fail(written.error());
}

void WaveRecorder::fail(const QString& why)
{
    // The error is stored and everything released before the signal goes out, so a slot already
    // finds isRecording() false.
    m_error = Result::failure(why);
    release();
    emit failed(why);
}

Result WaveRecorder::Stop()
{
    // With no source, either the recording failed earlier and its reason is returned, or none was
    // started.
    if (!m_source) {
        if (!m_error.ok())
            return m_error;
        return Result::failure(QStringLiteral("nothing is being recorded"));
    }
    takeAvailable();
    // The last read can itself fail to write; fail() has then released the writer and set m_error.
    if (!m_writer)
        return m_error;
    // Stopping the source deletes its input device: let go of it first.
    disconnect(m_input, nullptr, this, nullptr);
    m_input = nullptr;
    m_source->stop();
    // Must come before release(), which would throw the uncommitted file away.
    Result saved = m_writer->Commit();
    release();
    return saved;
}

void WaveRecorder::Cancel()
{
    release();
}

void WaveRecorder::release()
{
    // Callable at any stage, even when Start() got only partway. Signals are cut before stop(), so
    // stopping cannot call back into this object.
    if (m_source) {
        if (m_input)
            disconnect(m_input, nullptr, this, nullptr);
        m_source->disconnect(this);
        m_source->stop();
    }
    m_input = nullptr;
    m_source.reset();
    m_writer.reset(); // an uncommitted recording is discarded
}
