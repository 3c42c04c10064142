#pragma once

#include "base/Result.h"

#include <QFile>
#include <QString>

// Writes a 16-bit mono PCM RIFF WAVE file while it is being recorded. The samples
// go to a temporary file beside the target ("<name>.part"); Commit fills in the
// RIFF and "data" sizes, puts the file on the disk and renames it over the
// target in one step. Until then the target keeps its old content: a recording
// that is cancelled, fails or is cut by a crash never leaves a torn greeting or
// prompt under its name.
class PcmWaveWriter {
public:
    PcmWaveWriter(QString targetPath, int sampleRateHz);
    // Discards an uncommitted recording.
    ~PcmWaveWriter();
    PcmWaveWriter(const PcmWaveWriter&) = delete;
    PcmWaveWriter& operator=(const PcmWaveWriter&) = delete;

    // Creates the temporary file with a header whose sizes are filled in later.
    Result Open();
    // Little-endian signed 16-bit samples; bytes of a sample cut between two
    // calls are joined.
    Result Append(const char* data, qint64 bytes);
    Result Commit();
    // Removes the temporary file; the target is untouched.
    void Discard();

    qint64 dataBytes() const { return m_dataBytes; }
    QString temporaryPath() const { return m_target + QStringLiteral(".part"); }
    const QString& targetPath() const { return m_target; }

    // The 44-byte header of such a file holding `dataBytes` of samples.
    static QByteArray Header(int sampleRateHz, quint32 dataBytes);

private:
    QString m_target;
    int m_rateHz;
    QFile m_file;
    qint64 m_dataBytes = 0;
};
