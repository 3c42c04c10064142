#include "audio/PcmWaveWriter.h"
#include "audio/Greeting.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>
#include <vector>

namespace {

QByteArray Samples(int count)
{
    std::vector<qint16> s(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<qint16>((i * 373) % 65536 - 32768);
    return QByteArray(reinterpret_cast<const char*>(s.data()), count * 2);
}

} // namespace

TEST(PcmWaveWriter, AGreetingWrittenInPiecesReadsBackAsTheLineFormat)
{
    TempHome home;
    const QString path = home.root() + "/Greeting.wav";
    const QByteArray samples = Samples(8001);
    PcmWaveWriter writer(path, 8000);
    ASSERT_TRUE(writer.Open());
    // Pieces that split samples, as a device's reads may.
    for (qsizetype at = 0; at < samples.size(); at += 333)
        ASSERT_TRUE(
            writer.Append(samples.constData() + at, std::min<qsizetype>(333, samples.size() - at)));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(writer.Commit());
    EXPECT_FALSE(QFile::exists(writer.temporaryPath()));

    const QByteArray file = ReadAll(path);
    EXPECT_EQ(file.size(), 44 + samples.size());
    EXPECT_EQ(file.left(44), PcmWaveWriter::Header(8000, static_cast<quint32>(samples.size())));
    const std::optional<GreetingWave> wave = ReadGreetingWave(file);
    ASSERT_TRUE(wave.has_value());
    EXPECT_TRUE(IsLineFormat(wave->format));
    EXPECT_EQ(wave->samples, samples);
}

TEST(PcmWaveWriter, AnOddByteAtTheEndIsDropped)
{
    TempHome home;
    const QString path = home.root() + "/01.wav";
    PcmWaveWriter writer(path, 16000);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Append("\x01\x02\x03", 3));
    ASSERT_TRUE(writer.Commit());
    const std::optional<GreetingWave> wave = ReadGreetingWave(ReadAll(path));
    ASSERT_TRUE(wave.has_value());
    EXPECT_EQ(wave->format.samplesPerSec, 16000u);
    EXPECT_EQ(wave->samples, QByteArray("\x01\x02", 2));
}

TEST(PcmWaveWriter, ADiscardedOrAbandonedRecordingLeavesTheOldFileWhole)
{
    TempHome home;
    const QString path = home.root() + "/Greeting.wav";
    WriteAll(path, "the old greeting");
    {
        PcmWaveWriter writer(path, 8000);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Append(Samples(100).constData(), 200));
        writer.Discard();
        EXPECT_FALSE(QFile::exists(writer.temporaryPath()));
    }
    {
        PcmWaveWriter writer(path, 8000);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Append(Samples(100).constData(), 200));
    } // gone without Commit
    EXPECT_EQ(ReadAll(path), "the old greeting");
    EXPECT_FALSE(QFile::exists(path + ".part"));
}

TEST(PcmWaveWriter, AFolderThatCannotBeWrittenFailsAtOpen)
{
    TempHome home;
    PcmWaveWriter writer(home.root() + "/missing/Greeting.wav", 8000);
    EXPECT_FALSE(writer.Open());
    EXPECT_FALSE(writer.Append("ab", 2));
    EXPECT_FALSE(writer.Commit());
}
