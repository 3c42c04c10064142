/*
 * Saves what the far end of a simulated call heard as a WAVE file, and the call's timeline as a
 * text file beside it. WriteSimHeardRecord creates the folder, then writes the sound and the text
 * in that order and stops at the first failure, so a .wav may remain without its .txt.
 */
#include "telephony/sim/SimHeardRecord.h"

#include "audio/AudioFileDecoder.h"
#include "base/AtomicFile.h"
#include "telephony/sim/SimLines.h"

#include <QDir>
#include <QtEndian>

namespace {

void appendLe32(QByteArray& out, std::uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void appendLe16(QByteArray& out, std::uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

QByteArray pcmWave(const std::vector<std::int16_t>& pcm)
{
    const auto dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    QByteArray out;
    out.reserve(static_cast<qsizetype>(44 + dataBytes));
    out.append("RIFF");
    // Counts all that follows this field: 100 samples take 200 bytes, so it holds 236 in a file of
    // 244.
    appendLe32(out, 36 + dataBytes);
    out.append("WAVEfmt ");
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, 1);
    appendLe32(out, kLineSampleRateHz);
    appendLe32(out, kLineSampleRateHz * 2);
    appendLe16(out, 2);
    appendLe16(out, 16);
    out.append("data");
    appendLe32(out, dataBytes);
    for (const std::int16_t s : pcm)
        appendLe16(out, static_cast<std::uint16_t>(s));
    return out;
}

} // namespace

QByteArray SimHeardTimeline(const SimCallRecord& call)
{
    QByteArray text;
    // Times are relative to the first entry: 5000 and 5250 are written as 0 and 250. An empty
    // timeline gives empty text.
    const std::int64_t origin = call.timeline.empty() ? 0 : call.timeline.front().first;
    for (const auto& [atMs, what] : call.timeline)
        text += QByteArray::number(atMs - origin) + ' ' + what.toUtf8() + "\r\n";
    return text;
}

Result WriteSimHeardRecord(const QString& folder, const SimCallRecord& call)
{
    if (!QDir().mkpath(folder))
        return Result::failure(
            QStringLiteral("%1: cannot create the folder for the far end's records").arg(folder));
    // Handle and device alone make the name, so a second call with the same pair goes to the same
    // files.
    const QString base =
        QDir(folder).filePath(QStringLiteral("call%1-line%2").arg(call.handle).arg(call.device));
    if (const Result r = WriteFileAtomically(base + QStringLiteral(".wav"), pcmWave(call.heardPcm));
        !r)
        return Result::failure(QStringLiteral("%1.wav: %2").arg(base, r.error()));
    if (const Result r = WriteFileAtomically(base + QStringLiteral(".txt"), SimHeardTimeline(call));
        !r)
        return Result::failure(QStringLiteral("%1.txt: %2").arg(base, r.error()));
    return {};
}
