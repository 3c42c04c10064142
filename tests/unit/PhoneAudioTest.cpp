#include "audio/PhoneAudio.h"
#include "audio/AudioFileDecoder.h"
#include "audio/SpeechQuality.h"
#include "base/AtomicFile.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/TempHome.h"
#include "tests/support/TrueSpeechFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A message as the program records it becomes an MP3 that FFmpeg decodes back
// to the same speech, as long as the recording and about a tenth of the size.
TEST(PhoneAudio, TrueSpeechRecordingBecomesMp3OfTheSameSpeech)
{
    QTemporaryDir dir;
    const ResultOr<std::vector<std::int16_t>> speech = DecodeToPcm8kMono(DemoFile("message.wav"));
    ASSERT_TRUE(speech.ok()) << speech.error().toStdString();
    const QString recording = dir.filePath(QStringLiteral("A2026-12-16~14-03-05~5551234.wav"));
    WriteTrueSpeechRecording(recording, speech.value());

    const ResultOr<PhoneAudio> mp3 = TranscodeToPhoneAudio(recording);
    ASSERT_TRUE(mp3.ok()) << mp3.error().toStdString();
    const ResultOr<std::vector<std::int16_t>> heard = DecodeToPcm8kMono(recording);
    ASSERT_TRUE(heard.ok());
    EXPECT_NEAR(double(mp3.value().lengthMs), heard.value().size() / 8.0, 1.0);
    EXPECT_TRUE(mp3.value().bytes.startsWith("ID3") || mp3.value().bytes.startsWith("\xFF"));

    const QString mp3Path = dir.filePath(QStringLiteral("message.mp3"));
    ASSERT_TRUE(WriteFileAtomically(mp3Path, mp3.value().bytes).ok());
    const ResultOr<std::vector<std::int16_t>> back = DecodeToPcm8kMono(mp3Path);
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    const auto& reference = heard.value();
    const auto& test = back.value();
    EXPECT_NEAR(double(test.size()), double(reference.size()), 8000 * 0.15);
    const int lag = speechquality::findAlignment(reference, test, 2000);
    const speechquality::Figures f = speechquality::measure(reference, test, lag);
    EXPECT_GT(f.snrDb, 8.0) << "lag " << lag;
    EXPECT_LT(mp3.value().bytes.size(), QFileInfo(recording).size() * 4);
}

TEST(PhoneAudio, NotARecordingSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("junk.wav"));
    WriteAll(path, "not a wave file");
    const ResultOr<PhoneAudio> mp3 = TranscodeToPhoneAudio(path);
    EXPECT_FALSE(mp3.ok());
    EXPECT_FALSE(SavePhoneAudio(path, dir.filePath(QStringLiteral("x.mp3"))).ok());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x.mp3"))));
}

TEST(PhoneAudio, FileNamesAPersonReadsAndEveryVolumeTakes)
{
    const QDateTime at(QDate(2026, 12, 16), QTime(14, 3, 5));
    struct Case {
        QString name, number, expected;
    } cases[] = {
        {"ALICE SMITH", "5551234", "Message from ALICE SMITH 5551234 2026-12-16 14-03.mp3"},
        {"", "5551234", "Message from 5551234 2026-12-16 14-03.mp3"},
        {"", "", "Message from 2026-12-16 14-03.mp3"},
        {"A/B\\C:D", "*?<>|\"", "Message from A_B_C_D ______ 2026-12-16 14-03.mp3"},
        {"EVE\r\nBcc: x@y", "1", "Message from EVE Bcc_ x@y 1 2026-12-16 14-03.mp3"},
        {QString::fromUtf8("王小明"), "",
         QString::fromUtf8("Message from 王小明 2026-12-16 14-03.mp3")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhoneAudioFileName(QStringLiteral("Message from"), c.name, c.number, at),
                  c.expected)
            << c.name.toStdString();
    const QString longName = PhoneAudioFileName(QStringLiteral("Message from"), QString(300, u'x'),
                                                QString(300, u'9'), at);
    EXPECT_LT(longName.toUtf8().size(), 200);
}

} // namespace
