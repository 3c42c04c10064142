#include "audio/LinePlayer.h"

#include "audio/AudioFileDecoder.h"
#include "audio/Capture.h"
#include "base/Core.h"

#include <QFileInfo>
#include <atomic>

namespace {

constexpr int kLineBytesPerSecond = kLineSampleRateHz * 2;

bool isLine(int line)
{
    return line >= 0 && line < kLineCount;
}

WaveFormat LineWaveFormat()
{
    WaveFormat f;
    f.formatTag = 1;
    f.channels = 1;
    f.samplesPerSec = kLineSampleRateHz;
    f.avgBytesPerSec = kLineBytesPerSecond;
    f.blockAlign = 2;
    f.bitsPerSample = 16;
    return f;
}

} // namespace

LinePlayer::LinePlayer(Core& core, Capture& capture) : m_core(core), m_capture(capture)
{
    for (int n = 0; n < kLineCount; ++n) {
        m_lines[n].poll = core.clock.createTimer([this, n] { pollTick(n); });
        m_lines[n].poll->setInterval(kPollMs);
    }
}

LinePlayer::~LinePlayer()
{
    for (int n = 0; n < kLineCount; ++n)
        closeBuffer(n);
}

bool LinePlayer::writeBuffer(int line, std::int32_t deviceId, const WaveFormat& format,
                             QByteArray& samples, std::uint32_t bytes, std::int16_t& playing)
{
    Line& l = m_lines[line];
    // An empty buffer would be one the device may never report as done.
    if (!m_core.audio || bytes == 0)
        return false;
    l.hWaveOut = 0;
    // Each buffer marks the flag with a value of its own, and its "done" clears
    // only that mark: a reset buffer's late "done" must not end the next one.
    l.mark = static_cast<std::int16_t>(l.mark <= -32000 ? -1 : l.mark - 1);
    const std::int16_t mark = l.mark;
    std::int16_t* flag = &playing;
    std::atomic_ref<std::int16_t>(playing).store(mark);
    if (m_core.audio->waveOutOpen(l.hWaveOut, deviceId, format,
                                  [flag, mark](std::uint32_t, std::uint32_t msg, WaveHeader*) {
                                      // Runs on the audio thread: one store, nothing else.
                                      if (msg != wave::WOM_DONE)
                                          return;
                                      std::int16_t expected = mark;
                                      std::atomic_ref<std::int16_t>(*flag).compare_exchange_strong(
                                          expected, 0);
                                  }) != 0) {
        l.hWaveOut = 0;
        std::atomic_ref<std::int16_t>(playing).store(0);
        return false;
    }
    l.header = WaveHeader{};
    l.header.data = samples.data();
    l.header.bufferLength = bytes;
    if (m_core.audio->waveOutPrepareHeader(l.hWaveOut, &l.header) != 0 ||
        m_core.audio->waveOutWrite(l.hWaveOut, &l.header) != 0) {
        std::atomic_ref<std::int16_t>(playing).store(0);
        return false;
    }
    l.startedMs = m_core.clock.nowMs();
    const std::int64_t lengthMs =
        format.avgBytesPerSec ? std::int64_t(bytes) * 1000 / format.avgBytesPerSec : 0;
    l.endsMs = l.startedMs + lengthMs;
    return true;
}

void LinePlayer::closeBuffer(int line)
{
    Line& l = m_lines[line];
    if (!m_core.audio || l.hWaveOut == 0)
        return;
    (void)m_core.audio->waveOutReset(l.hWaveOut);
    (void)m_core.audio->waveOutUnprepareHeader(l.hWaveOut, &l.header);
    (void)m_core.audio->waveOutClose(l.hWaveOut);
    l.hWaveOut = 0;
}

bool LinePlayer::play(int line, const QStringList& files, std::function<void()> ended)
{
    if (!isLine(line))
        return false;
    stop(line);
    Line& l = m_lines[line];
    QByteArray joined;
    for (const QString& file : files) {
        if (file.isEmpty() || !QFileInfo(file).isFile())
            continue;
        const ResultOr<std::vector<std::int16_t>> pcm = DecodeToPcm8kMono(file);
        if (!pcm)
            continue;
        joined.append(reinterpret_cast<const char*>(pcm.value().data()),
                      static_cast<qsizetype>(pcm.value().size() * sizeof(std::int16_t)));
    }
    l.memory = std::move(joined);
    l.ended = std::move(ended);
    l.listActive = true;
    m_capture.GetWaveDeviceId(line, QStringLiteral("wave/out"));
    const bool written =
        writeBuffer(line, m_core.lineTable.line[line].waveDeviceId, LineWaveFormat(), l.memory,
                    static_cast<std::uint32_t>(l.memory.size()), l.playing);
    if (!written) {
        // Nothing plays: the end is told all the same, from the next tick.
        std::atomic_ref<std::int16_t>(l.playing).store(0);
        l.endsMs = m_core.clock.nowMs();
    }
    l.poll->start(kPollMs);
    return written;
}

void LinePlayer::stop(int line)
{
    if (!isLine(line))
        return;
    Line& l = m_lines[line];
    l.poll->stop();
    l.listActive = false;
    l.ended = nullptr;
    closeBuffer(line);
    std::atomic_ref<std::int16_t>(l.playing).store(0);
}

bool LinePlayer::isPlaying(int line) const
{
    return isLine(line) && m_lines[line].listActive;
}

void LinePlayer::pollTick(int line)
{
    Line& l = m_lines[line];
    std::atomic_ref<std::int16_t> playing(l.playing);
    if (playing.load() != 0 && m_core.clock.nowMs() <= l.endsMs + kGraceMs)
        return;
    l.poll->stop();
    closeBuffer(line);
    playing.store(0);
    l.listActive = false;
    // The end may start the next play on this line.
    std::function<void()> ended = std::move(l.ended);
    l.ended = nullptr;
    if (ended)
        ended();
}
