/*
 * Plays a recording by decoding it whole into memory and letting a QAudioSink pull the samples
 * from a PcmSource. open() builds the source and then the sink, play() starts or resumes the pull,
 * and seek() moves the source's read position. The position, mode and fault are worked out on
 * request from the sink's state and the read position, so there is no separate play state to keep
 * in step. close() takes the pair down in the reverse order and makes the player ready for another
 * open().
 */
#include "playback/gui/SoundCardPlayer.h"

#include "audio/AudioFileDecoder.h"

#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>

namespace {

constexpr int kBytesPerSample = 2;
// 8000 samples a second are 8 a millisecond, at 2 bytes each: 16 bytes per millisecond.
constexpr std::int64_t kBytesPerMs = kLineSampleRateHz / 1000 * kBytesPerSample;
// The sink reports Idle while its last buffer is still on the way to the card;
// silence after the end lets that buffer be heard before the mode says "stopped"
// and the logic closes the device.
constexpr std::int64_t kTailSilenceMs = 300;
constexpr std::int64_t kSinkBufferMs = 400;

} // namespace

// The decoded file as the sink pulls it; the read position is the play position
// plus what the sink holds.
class PcmSource final : public QIODevice {
public:
    explicit PcmSource(std::vector<std::int16_t> samples) : m_samples(std::move(samples))
    {
        // Appends 300 * 8000 / 1000 = 2400 zero samples, which count in totalBytes() and atEnd()
        // but not in the player's m_lengthMs.
        m_samples.resize(m_samples.size() + kTailSilenceMs * kLineSampleRateHz / 1000, 0);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return totalBytes() - m_readPos; }
    qint64 totalBytes() const { return static_cast<qint64>(m_samples.size()) * kBytesPerSample; }
    qint64 readPos() const { return m_readPos; }
    void setReadPos(qint64 bytes)
    {
        // Rounds down to a whole sample, 33 to 32 for instance: from an odd offset the sink would
        // pair the halves of neighbouring samples and play noise.
        m_readPos = std::clamp<qint64>(bytes - bytes % kBytesPerSample, 0, totalBytes());
    }
    bool atEnd() const override { return m_readPos >= totalBytes(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, totalBytes() - m_readPos);
        if (n <= 0)
            return 0;
        std::memcpy(data, reinterpret_cast<const char*>(m_samples.data()) + m_readPos,
                    static_cast<std::size_t>(n));
        m_readPos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::vector<std::int16_t> m_samples;
    qint64 m_readPos = 0;
};

SoundCardPlayer::SoundCardPlayer() = default;

SoundCardPlayer::~SoundCardPlayer()
{
    close();
}

Result SoundCardPlayer::open(const QString& path)
{
    // A second open() is refused and leaves the first file as it was; close() has to come first.
    if (m_source)
        return Result::failure(QStringLiteral("a file is already open"));
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return Result::failure(QStringLiteral("no sound device"));
    ResultOr<std::vector<std::int16_t>> decoded = DecodeToPcm8kMono(path);
    if (!decoded)
        return decoded.result();
    std::vector<std::int16_t> samples = std::move(decoded).value();
    QAudioFormat format;
    format.setSampleRate(kLineSampleRateHz);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return Result::failure(QStringLiteral("the sound device does not take 8000 Hz mono"));
    // Taken before the samples are moved away and before PcmSource adds its silence, so 80000
    // samples give 10000 ms.
    m_lengthMs = static_cast<std::int64_t>(samples.size()) * 1000 / kLineSampleRateHz;
    m_source = std::make_unique<PcmSource>(std::move(samples));
    // Unbuffered: the read position is then exactly what the sink has taken.
    if (!m_source->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        // m_source is what marks the player as open, so it must not stay behind after a failure.
        m_source.reset();
        return Result::failure(QStringLiteral("cannot read the decoded sound"));
    }
    m_sink = std::make_unique<QAudioSink>(device, format);
    // Enough in hand to ride out a busy moment of the UI thread without a gap.
    m_sink->setBufferSize(static_cast<qsizetype>(kSinkBufferMs * kBytesPerMs));
    return {};
}

Result SoundCardPlayer::play()
{
    if (!m_sink)
        return Result::failure(QStringLiteral("nothing open"));
    // A suspended sink still holds sound and must be resumed, while an active one is left alone.
    // In the other states the sink is started on the source from its current read position. At the
    // end of the source nothing starts and the call still succeeds; seek() has to move back first.
    if (m_sink->state() == QAudio::SuspendedState) {
        m_sink->resume();
    } else if (m_sink->state() != QAudio::ActiveState) {
        if (m_source->atEnd())
            return {};
        m_sink->start(m_source.get());
    }
    // An underrun means the sink ran dry for a moment, which does not stop it from playing on.
    if (m_sink->error() != QAudio::NoError && m_sink->error() != QAudio::UnderrunError)
        return Result::failure(QStringLiteral("the sound device refused to play"));
    return {};
}

Result SoundCardPlayer::pause()
{
    if (!m_sink)
        return Result::failure(QStringLiteral("nothing open"));
    // Pausing a sink that is stopped or already suspended changes nothing and counts as success.
    if (m_sink->state() == QAudio::ActiveState || m_sink->state() == QAudio::IdleState)
        m_sink->suspend();
    return {};
}

Result SoundCardPlayer::seek(std::int64_t positionMs)
{
    if (!m_source)
        return Result::failure(QStringLiteral("nothing open"));
    // Clamped to the length without the added silence, so a seek to the very end still leaves that
    // silence to play. 1500 ms becomes byte 24000.
    const std::int64_t to = std::clamp<std::int64_t>(positionMs, 0, m_lengthMs);
    // What the sink already holds plays out first; that is a fraction of a second.
    m_source->setReadPos(to * kBytesPerMs);
    return {};
}

void SoundCardPlayer::close()
{
    // The sink pulls from m_source through a plain pointer, so it is stopped and destroyed before
    // the source goes.
    if (m_sink)
        m_sink->stop();
    m_sink.reset();
    m_source.reset();
    m_lengthMs = 0;
}

std::optional<std::int64_t> SoundCardPlayer::lengthMs() const
{
    if (!m_source)
        return std::nullopt;
    return m_lengthMs;
}

std::optional<std::int64_t> SoundCardPlayer::positionMs() const
{
    if (!m_source)
        return std::nullopt;
    // What was read but is still in the sink has not been heard. With 16000 bytes read and 1600 of
    // a 6400-byte buffer free, 4800 are waiting, and the position is 11200 / 16 = 700 ms. The
    // clamp below hides the added silence and the negative value that a seek to the start can give
    // while the sink still holds sound.
    qint64 heard = m_source->readPos();
    if (m_sink &&
        (m_sink->state() == QAudio::ActiveState || m_sink->state() == QAudio::SuspendedState ||
         m_sink->state() == QAudio::IdleState))
        heard -= m_sink->bufferSize() - m_sink->bytesFree();
    return std::clamp<std::int64_t>(heard / kBytesPerMs, 0, m_lengthMs);
}

std::optional<QString> SoundCardPlayer::mode() const
{
    if (!m_sink)
        return std::nullopt;
    // m_source can be used here without a check, because the sink is created after it and
    // destroyed before it.
    switch (m_sink->state()) {
    case QAudio::ActiveState:
        return QString::fromLatin1(kPlaying);
    case QAudio::SuspendedState:
        return QString::fromLatin1(kPaused);
    case QAudio::IdleState:
        // Idle before the end is an underrun: still playing.
        return QString::fromLatin1(m_source->atEnd() ? kStopped : kPlaying);
    case QAudio::StoppedState:
        break;
    }
    return QString::fromLatin1(kStopped);
}

QString SoundCardPlayer::fault() const
{
    // A sink that has not been started is in the stopped state too, but with no error, and so
    // reports no fault.
    if (!m_sink || m_sink->state() != QAudio::StoppedState)
        return {};
    switch (m_sink->error()) {
    case QAudio::OpenError:
        return QStringLiteral("the sound device could not be opened");
    case QAudio::IOError:
        return QStringLiteral("the sound device stopped taking sound");
    case QAudio::FatalError:
        return QStringLiteral("the sound device failed");
    case QAudio::NoError:
    case QAudio::UnderrunError:
        break;
    }
    return {};
}
