#include "audio/Greeting.h"

#include "audio/Capture.h"
#include "audio/LinePlayer.h"
#include "base/Core.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

namespace {

constexpr int kTimer3Ms = 500;
// A greeting longer than this is not a greeting; it would only pin memory.
constexpr qint64 kMaxGreetingFileBytes = 64ll * 1024 * 1024;

struct Chunk {
    qint64 dataOffset = 0;
    std::uint32_t size = 0;
};

std::uint32_t le32(const QByteArray& b, qint64 at)
{
    return qFromLittleEndian<std::uint32_t>(b.constData() + at);
}

std::uint16_t le16(const QByteArray& b, qint64 at)
{
    return qFromLittleEndian<std::uint16_t>(b.constData() + at);
}

// The first chunk `id` from `from` up to `end` (at most the file's size): only
// chunk headers wholly before `end` are read. The chunk's size is as the file
// says; its body may run past `end`. Chunks are padded to even sizes.
std::optional<Chunk> findChunk(const QByteArray& file, const char* id, qint64 from, qint64 end)
{
    Q_ASSERT(end <= file.size());
    qint64 at = from;
    while (at + 8 <= end) {
        const std::uint32_t size = le32(file, at + 4);
        if (std::memcmp(file.constData() + at, id, 4) == 0)
            return Chunk{at + 8, size};
        at += 8 + static_cast<qint64>(size) + (size & 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<GreetingWave> ReadGreetingWave(const QByteArray& file)
{
    const auto riff = findChunk(file, "RIFF", 0, file.size());
    // The form type must be in the file, not only within the RIFF size a cut-off
    // copy still claims.
    if (!riff || riff->size < 4 || riff->dataOffset + 4 > file.size() ||
        std::memcmp(file.constData() + riff->dataOffset, "WAVE", 4) != 0)
        return std::nullopt;
    const qint64 riffEnd = std::min<qint64>(file.size(), riff->dataOffset + riff->size);
    const auto fmt = findChunk(file, "fmt ", riff->dataOffset + 4, riffEnd);
    if (!fmt || fmt->size < 16 || fmt->dataOffset + 16 > file.size())
        return std::nullopt;
    GreetingWave wave;
    WaveFileFormat& format = wave.format;
    format.formatTag = le16(file, fmt->dataOffset);
    format.channels = le16(file, fmt->dataOffset + 2);
    format.samplesPerSec = le32(file, fmt->dataOffset + 4);
    format.blockAlign = le16(file, fmt->dataOffset + 12);
    format.bitsPerSample = le16(file, fmt->dataOffset + 14);
    if (format.formatTag == 0xFFFE && fmt->size >= 26 && fmt->dataOffset + 26 <= file.size())
        format.subFormatTag = le16(file, fmt->dataOffset + 24);
    const qint64 afterFmt = fmt->dataOffset + fmt->size + (fmt->size & 1);
    const auto data = findChunk(file, "data", afterFmt, riffEnd);
    if (!data || format.blockAlign == 0)
        return std::nullopt;
    // A size field larger than the file (a cut-off copy) plays what is there.
    const qint64 available = std::min<qint64>(data->size, file.size() - data->dataOffset);
    wave.samples = file.mid(data->dataOffset, available);
    wave.cutShort = available < data->size;
    return wave;
}

Greeting::Greeting(Core& core, Capture& capture, LinePlayer& player)
    : m_core(core), m_capture(capture), m_player(player)
{
    for (int n = 0; n < kLineCount; ++n) {
        m_timer3[n] = core.clock.createTimer([this, n] { Timer3_Timer(n); });
        m_timer3[n]->setInterval(kTimer3Ms);
    }
}

Greeting::~Greeting() = default;

void Greeting::freeMemory(int line)
{
    m_lines[line].greetingMemory = QByteArray();
}

void Greeting::StartGreeting(int line)
{
    if (line < 0 || line >= 4)
        return;
    m_capture.GetWaveDeviceId(line, QStringLiteral("wave/out"));
    if (m_core.lineTable.line[line].greetingPlaying != 0)
        return;
    m_lines[line].greetedCall = m_core.lineTable.line[line].hCall;
    LoadGreeting(greetingFile(line), line);
    if (m_lines[line].greetingLoaded)
        PlayGreeting(m_core.lineTable.line[line].waveDeviceId, line);
    m_timer3[line]->start(kTimer3Ms);
}

QString Greeting::greetingFile(int line) const
{
    // A blocked caller hears Blocked.wav, recorded like the greeting, and no tone.
    const bool blocked = m_core.lineTable.line[line].blocked != 0;
    return blocked ? m_core.dataFile(QStringLiteral("Blocked.wav"))
                   : m_core.hooks.ChooseGreeting(line);
}

void Greeting::LoadGreeting(const QString& path, int line)
{
    GreetingLine& g = m_lines[line];
    g.greetingLoaded = 0;
    QFile f(path);
    // No file is no greeting, which is no fault: the tone alone is played.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        freeMemory(line);
        return;
    }
    if (QFileInfo(path).isDir()) {
        freeMemory(line);
        reportUnusable(path, QStringLiteral("a folder, not a file"));
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        freeMemory(line);
        reportUnusable(path, f.errorString());
        return;
    }
    // Asking for the most we accept would set aside that much for every call.
    const qint64 size = f.size();
    const QByteArray file =
        f.read(size > 0 ? std::min(size, kMaxGreetingFileBytes) : kMaxGreetingFileBytes);
    f.close();

    std::optional<GreetingWave> wave = ReadGreetingWave(file);
    if (!wave) {
        reportUnusable(path, QStringLiteral("not a WAVE file that can be played"));
        return;
    }
    freeMemory(line);
    WaveFileFormat format = wave->format;
    QByteArray samples = std::move(wave->samples);
    const bool cutShort = wave->cutShort;
    if (!IsLineFormat(format)) {
        auto converted = ConvertToLineFormat(format, samples);
        if (!converted) {
            reportUnusable(path, QStringLiteral("its sound cannot be converted for the line"));
            return;
        }
        samples = std::move(*converted);
        format = WaveFileFormat{1, 1, 8000, 2, 16, 0};
    }
    // Less than one block (an empty data chunk, or one the file's end cuts off)
    // is nothing to play: no greeting.
    if (samples.size() < format.blockAlign) {
        reportUnusable(path, QStringLiteral("it holds no sound"));
        return;
    }
    g.greetingBlocks = static_cast<std::int32_t>(samples.size() / format.blockAlign);
    g.greetingMemory = std::move(samples);
    m_greetingFormat = WaveFormat{};
    m_greetingFormat.formatTag = format.formatTag;
    m_greetingFormat.channels = format.channels;
    m_greetingFormat.samplesPerSec = format.samplesPerSec;
    m_greetingFormat.blockAlign = format.blockAlign;
    m_greetingFormat.bitsPerSample = format.bitsPerSample;
    m_greetingFormat.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    g.greetingLoaded = -1;
    if (cutShort)
        reportOnce(1602, path, QStringLiteral("its header promises more sound than it holds"));
    else
        m_reportedProblem.clear();
}

void Greeting::reportUnusable(const QString& path, const QString& why)
{
    reportOnce(1600, path, why);
}

void Greeting::reportOnce(int textId, const QString& path, const QString& why)
{
    if (why == m_reportedProblem)
        return;
    m_reportedProblem = why;
    m_core.LogStatus(m_core.LoadText(textId) + u' ' + path + QStringLiteral(" (") + why + u')');
}

void Greeting::PlayGreeting(std::int32_t deviceId, int line)
{
    GreetingLine& g = m_lines[line];
    const std::uint32_t bytes =
        static_cast<std::uint32_t>(m_greetingFormat.blockAlign) * std::uint32_t(g.greetingBlocks);
    if (g.greetingBlocks <= 0 ||
        !m_player.writeBuffer(line, deviceId, m_greetingFormat, g.greetingMemory, bytes,
                              m_core.lineTable.line[line].greetingPlaying))
        freeMemory(line);
}

void Greeting::StopGreeting(int line)
{
    if (line < 0 || line >= 4)
        return;
    m_timer3[line]->stop();
    CloseGreetingPlayback(line);
    std::atomic_ref<std::int16_t>(m_core.lineTable.line[line].greetingPlaying).store(0);
    m_lines[line].greetedCall = 0;
}

void Greeting::Timer3_Timer(int line)
{
    // The tone belongs to the call that was greeted, never to a later one.
    if (m_core.lineTable.line[line].hCall != m_lines[line].greetedCall) {
        StopGreeting(line);
        return;
    }
    std::atomic_ref<std::int16_t> playing(m_core.lineTable.line[line].greetingPlaying);
    if (playing.load() != 0) {
        if (m_core.clock.nowMs() <= m_player.endsMs(line) + LinePlayer::kGraceMs)
            return;
        playing.store(0);
    }
    m_timer3[line]->stop();
    CloseGreetingPlayback(line);
    // The caller may hang up while this yields; the tone is asked for the greeted
    // call only, so a call gone by then gets none.
    const std::uint32_t greeted = m_lines[line].greetedCall;
    for (int i = 0; i < 4; ++i)
        m_core.clock.processEvents();
    m_core.hooks.SendStarTone(line, greeted);
    m_core.clock.processEvents();
}

void Greeting::CloseGreetingPlayback(int line)
{
    // The greeting is over either way; a device that refuses to close has nothing
    // more of ours to play.
    m_player.closeBuffer(line);
}
