#include "audio/WaveLength.h"

#include <QFile>
#include <QtEndian>

namespace {

// Recordings and greetings put their chunks first; a header longer than this
// is not one of ours and has no length to show.
constexpr qint64 kHeaderLimit = 4096;

quint32 le32(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

} // namespace

std::optional<qint64> WaveLengthMs(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(kHeaderLimit);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint32 bytesPerSecond = 0;
    qint64 at = 12;
    while (at + 8 <= head.size()) {
        const QByteArray id = head.mid(at, 4);
        const quint32 size = le32(head.constData() + at + 4);
        const qint64 body = at + 8;
        if (id == "fmt " && size >= 12 && body + 12 <= head.size())
            bytesPerSecond = le32(head.constData() + body + 8);
        if (id == "data") {
            if (bytesPerSecond == 0)
                return std::nullopt;
            const qint64 held = std::min<qint64>(size, std::max<qint64>(0, file.size() - body));
            return held * 1000 / bytesPerSecond;
        }
        at = body + size + (size & 1); // chunks are padded to an even length
    }
    return std::nullopt;
}
