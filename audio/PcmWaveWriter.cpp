/*
 * Streams samples into a temporary WAVE file and turns it into the target at the end. `Open`
 * writes a header with a data size of zero, `Append` adds samples and counts them, and `Commit`
 * writes the header again with the final count before renaming. `Append` and `Commit` fail unless
 * `Open` has succeeded first.
 */
#include "audio/PcmWaveWriter.h"

#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kHeaderBytes = 44;
// The RIFF size fields are 32 bits; a file near that size stops growing.
constexpr qint64 kMaxDataBytes = 0xFFFFFFFFLL - kHeaderBytes;

void put16(QByteArray& b, quint16 v)
{
    char le[2];
    qToLittleEndian(v, le);
    b.append(le, 2);
}

void put32(QByteArray& b, quint32 v)
{
    char le[4];
    qToLittleEndian(v, le);
    b.append(le, 4);
}

} // namespace

PcmWaveWriter::PcmWaveWriter(QString targetPath, int sampleRateHz)
    : m_target(std::move(targetPath)), m_rateHz(sampleRateHz)
{
}

PcmWaveWriter::~PcmWaveWriter()
{
    Discard();
}

QByteArray PcmWaveWriter::Header(int sampleRateHz, quint32 dataBytes)
{
    QByteArray h;
    h.reserve(kHeaderBytes);
    h.append("RIFF", 4);
    // The RIFF size leaves out the 8 bytes of its own tag and size field: 1000 bytes of samples
    // give 1036. The limit checked in `Append` keeps this sum within 32 bits.
    put32(h, dataBytes + kHeaderBytes - 8);
    h.append("WAVEfmt ", 8);
    put32(h, 16);
    put16(h, 1); // PCM
    put16(h, 1); // mono
    put32(h, static_cast<quint32>(sampleRateHz));
    put32(h, static_cast<quint32>(sampleRateHz) * 2); // bytes per second
    put16(h, 2);                                      // block alignment
    put16(h, 16);                                     // bits per sample
    h.append("data", 4);
    put32(h, dataBytes);
    return h;
}

Result PcmWaveWriter::Open()
{
    Discard();
    m_file.setFileName(temporaryPath());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Result::failure(m_file.fileName() + QStringLiteral(": ") + m_file.errorString());
    if (m_file.write(Header(m_rateHz, 0)) != kHeaderBytes) {
        // Read before `Discard`, because closing the file clears its error text.
        const QString why = m_file.errorString();
        Discard();
        return Result::failure(why);
    }
    m_dataBytes = 0;
    return {};
}

Result PcmWaveWriter::Append(const char* data, qint64 bytes)
{
    if (!m_file.isOpen())
        return Result::failure(QStringLiteral("the recording is not open"));
    if (m_dataBytes + bytes > kMaxDataBytes)
        return Result::failure(QStringLiteral("the recording has reached the largest WAVE size"));
    if (m_file.write(data, bytes) != bytes)
        return Result::failure(m_file.errorString());
    m_dataBytes += bytes;
    return {};
}

Result PcmWaveWriter::Commit()
{
    if (!m_file.isOpen())
        return Result::failure(QStringLiteral("the recording is not open"));
    // A sample cut in half by the device is not a sample.
    const qint64 whole = m_dataBytes & ~qint64(1);
    const auto fail = [this](const QString& why) {
        Discard();
        return Result::failure(why);
    };
    // An odd count loses its last byte: with 5 bytes of data, 4 are kept and the file is cut to 48
    // bytes to match the header.
    if (whole != m_dataBytes && !m_file.resize(kHeaderBytes + whole))
        return fail(m_file.errorString());
    // The order matters: flush hands Qt's buffer to the system, fsync puts it on the disk, and the
    // rename follows, so the target's name is not given to data that has yet to be written.
    if (!m_file.seek(0) ||
        m_file.write(Header(m_rateHz, static_cast<quint32>(whole))) != kHeaderBytes ||
        !m_file.flush() || ::fsync(m_file.handle()) != 0)
        return fail(m_file.errorString());
    m_file.close();
    if (std::rename(QFile::encodeName(temporaryPath()).constData(),
                    QFile::encodeName(m_target).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    m_dataBytes = whole;
    return {};
}

// Acts only while the file is open, so after a successful `Commit` the destructor removes nothing.
void PcmWaveWriter::Discard()
{
    if (m_file.isOpen()) {
        m_file.close();
        QFile::remove(temporaryPath());
    }
}
