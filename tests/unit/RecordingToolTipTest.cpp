// What hovering a recording tells, and the WAVE lengths it rests on: headers as
// recordings, greetings and crashed captures leave them.
#include "app/RecordingToolTip.h"
#include "audio/RecordingFileHeader.h"
#include "audio/WaveLength.h"
#include "dialer/PhoneBook.h"
#include "tests/support/CoreFixture.h"

#include <QDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray c = QByteArray(id, 4) + le32(static_cast<quint32>(body.size())) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}

// A PCM format chunk of `bytesPerSecond`.
QByteArray pcmFormat(quint32 bytesPerSecond)
{
    return chunk("fmt ", QByteArray::fromHex("01000100401f0000") + le32(bytesPerSecond) +
                             QByteArray::fromHex("02001000"));
}

QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + le32(static_cast<quint32>(chunks.size() + 4)) + "WAVE" + chunks;
}

QByteArray trueSpeechRecording(int seconds)
{
    const quint32 bytes = recordingfile::kAverageBytesPerSecond * static_cast<quint32>(seconds);
    const auto header = recordingfile::recordingFileHeader(bytes);
    return QByteArray(reinterpret_cast<const char*>(header.data()), header.size()) +
           QByteArray(static_cast<qsizetype>(bytes), '\x55');
}

} // namespace

TEST(WaveLength, ReadsTheDataChunkOverTheByteRate)
{
    struct Case {
        const char* what;
        QByteArray content;
        std::optional<qint64> ms;
    };
    const QByteArray oneSecond(16000, '\0');
    const Case cases[] = {
        {"a recording", trueSpeechRecording(5), 5000},
        {"PCM", riff(pcmFormat(16000) + chunk("data", oneSecond)), 1000},
        {"an odd chunk before the data",
         riff(pcmFormat(16000) + chunk("LIST", "abc") + chunk("data", oneSecond)), 1000},
        {"a data chunk claiming more than the file holds",
         riff(pcmFormat(16000) + "data" + le32(160000) + oneSecond), 1000},
        {"a data size never filled in", riff(pcmFormat(16000) + "data" + le32(0)), 0},
        {"no format before the data", riff(chunk("data", oneSecond)), std::nullopt},
        {"a zero byte rate", riff(pcmFormat(0) + chunk("data", oneSecond)), std::nullopt},
        {"not a WAVE file", QByteArray("ID3\x03 some mp3"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    CoreFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = f.home.root() + "/wave.wav";
        WriteAll(path, c.content);
        EXPECT_EQ(WaveLengthMs(path), c.ms);
    }
    EXPECT_EQ(WaveLengthMs(f.home.root() + "/missing.wav"), std::nullopt);
}

TEST(RecordingToolTip, SaysTheKindTheCallerAndTheLengthInTheInterfaceLanguage)
{
    CoreFixture f;
    f.core.lineTable.saveFolder = f.home.data() + "/waveFiles/";
    QDir().mkpath(f.core.lineTable.saveFolder);
    PhoneBook book(f.home.data() + "/PhoneBook.txt");
    ASSERT_TRUE(book.AddEntry("ALICE SMITH", "5551234"));
    book.LoadPhoneBook();
    WriteAll(f.core.lineTable.saveFolder + "A2001-09-06~11-00-00~5551234.wav",
             trueSpeechRecording(65));
    WriteAll(f.core.lineTable.saveFolder + "O2001-09-06~12-30-00~5559999.wav",
             trueSpeechRecording(3));

    struct Case {
        int languageBase;
        const char* name;
        const char* tip;
    };
    const Case cases[] = {
        {0, "A2001-09-06~11-00-00~5551234.wav",
         "Answered, a message\n2001-09-06 11:00:00\nALICE SMITH 5551234\nLength 1:05"},
        {0, "O2001-09-06~12-30-00~5559999.wav",
         "Dialled from here\n2001-09-06 12:30:00\n5559999\nLength 0:03"},
        // Gone from the folder: no length rather than a wrong one.
        {0, "M2001-09-06~10-00-00.wav", "Picked up on an extension\n2001-09-06 10:00:00"},
        {0, "notes.wav", "notes.wav"},
        {1000, "A2001-09-06~11-00-00~5551234.wav",
         "\u81ea\u52a8\u5e94\u7b54\uff0c\u7559\u8a00\n2001-09-06 11:00:00\nALICE SMITH "
         "5551234\n\u65f6\u957f 1:05"},
        {2000, "M2001-09-06~10-00-00.wav",
         "\u5206\u6a5f\u6458\u6a5f\u63a5\u807d\n2001-09-06 10:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.core.texts.setLanguageBase(c.languageBase);
        EXPECT_EQ(RecordingToolTip(f.core, book, c.name).toStdString(), c.tip);
    }
}
