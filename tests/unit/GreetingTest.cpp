#include "tests/unit/RecordingTestFixture.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace {

QByteArray le16(std::uint16_t v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray c = QByteArray(id, 4) + le32(body.size()) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}
QByteArray fmt(int channels, int rate, int bits, int extra = -1)
{
    const int align = channels * bits / 8;
    QByteArray b =
        le16(1) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
    if (extra >= 0)
        b += le16(extra);
    return chunk("fmt ", b);
}
QByteArray wave(const QByteArray& chunks)
{
    return "RIFF" + le32(chunks.size() + 4) + "WAVE" + chunks;
}
QByteArray pcm(int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<char>(i);
    return b;
}

struct GreetingCase {
    const char* what;
    QByteArray file;
    bool plays;
    std::uint32_t playedBytes;
};

class GreetingFile : public ::testing::TestWithParam<GreetingCase> {};

TEST_P(GreetingFile, LoadsByTheChunkRules)
{
    RecordingFixture f;
    WriteAll(f.core.dataFile("Greeting.wav"), GetParam().file);
    f.core.lineTable.line[1].hLine = 2;
    f.core.lineTable.line[1].hCall = 51;
    f.core.hooks.StartGreeting(1);
    if (!GetParam().plays) {
        EXPECT_FALSE(f.audio.trace.join(',').contains("out.open"));
        EXPECT_EQ(f.core.lineTable.line[1].greetingPlaying, 0);
        f.clock.advance(500);
        EXPECT_EQ(f.hooks, QStringList{"tone1"}) << "the message is recorded all the same";
        return;
    }
    EXPECT_EQ(f.audio.trace.join(','),
              QStringLiteral("out.open:9,out.write:%1").arg(GetParam().playedBytes));
    EXPECT_EQ(f.core.lineTable.line[1].greetingPlaying, -1);
    const auto& dev = f.audio.devices.at(f.audio.lastOut());
    EXPECT_EQ(dev.format.samplesPerSec, 8000u);
    EXPECT_EQ(dev.format.channels, 1);
    EXPECT_EQ(dev.format.bitsPerSample, 16);
}

INSTANTIATE_TEST_SUITE_P(
    Files, GreetingFile,
    ::testing::Values(
        GreetingCase{"16-byte fmt", wave(fmt(1, 8000, 16) + chunk("data", pcm(1600))), true, 1600},
        GreetingCase{"18-byte fmt", wave(fmt(1, 8000, 16, 0) + chunk("data", pcm(1600))), true,
                     1600},
        GreetingCase{"LIST and fact before data",
                     wave(fmt(1, 8000, 16) + chunk("LIST", "INFOISFT\x05\0\0\0abcd\0") +
                          chunk("fact", le32(800)) + chunk("data", pcm(1600))),
                     true, 1600},
        GreetingCase{"odd data length", wave(fmt(1, 8000, 16) + chunk("data", pcm(1601))), true,
                     1600},
        GreetingCase{"16 kHz stereo converted", wave(fmt(2, 16000, 16) + chunk("data", pcm(6400))),
                     true, 1600},
        GreetingCase{"data before fmt", wave(chunk("data", pcm(1600)) + fmt(1, 8000, 16)), false,
                     0},
        GreetingCase{"not RIFF", QByteArray("hello, this is not a wave file"), false, 0},
        GreetingCase{"no data", wave(fmt(1, 8000, 16)), false, 0},
        GreetingCase{"block align 0", wave(fmt(1, 8000, 0) + chunk("data", pcm(1600))), false, 0},
        GreetingCase{"no file", QByteArray(), false, 0}),
    [](const auto& info) {
        QString n = QString::fromLatin1(info.param.what);
        for (QChar& c : n)
            if (!c.isLetterOrNumber())
                c = u'_';
        return n.toStdString();
    });

TEST(GreetingWave, AFileCutInsideItsHeadersIsNoWaveAndNothingPastItsEndIsRead)
{
    const QByteArray whole = wave(fmt(1, 8000, 16) + chunk("data", pcm(16)));
    ASSERT_TRUE(ReadGreetingWave(whole));
    // Each cut in a buffer of its own size, so a read past the end is a read past
    // the allocation; up to 11 bytes the RIFF header still claims the form type.
    for (qsizetype n = 0; n < 44; ++n) {
        SCOPED_TRACE(n);
        const std::vector<char> bytes(whole.begin(), whole.begin() + n);
        EXPECT_FALSE(ReadGreetingWave(QByteArray::fromRawData(bytes.data(), n)));
    }
}

TEST(Greeting, ToneFollowsTenSecondGreetingWithinHalfASecond)
{
    RecordingFixture f;
    WriteAll(f.core.dataFile("Greeting.wav"), wave(fmt(1, 8000, 16) + chunk("data", pcm(160000))));
    f.core.hooks.StartGreeting(0);
    const std::uint32_t out = f.audio.lastOut();
    f.clock.advance(10000);
    f.audio.finishPlayback(out);
    EXPECT_TRUE(f.hooks.isEmpty());
    f.clock.advance(500);
    EXPECT_EQ(f.hooks, QStringList{"tone0"});
    EXPECT_TRUE(f.audio.trace.join(',').endsWith("out.reset,out.close"));
    EXPECT_FALSE(f.pipeline->greeting.Timer3(0).isEnabled());
}

TEST(Greeting, SecondStartWhilePlayingDoesNothing)
{
    RecordingFixture f;
    WriteAll(f.core.dataFile("Greeting.wav"), wave(fmt(1, 8000, 16) + chunk("data", pcm(1600))));
    f.core.hooks.StartGreeting(0);
    f.core.hooks.StartGreeting(0);
    EXPECT_EQ(f.audio.trace.filter("out.open").size(), 1);
}

TEST(Greeting, DeviceThatNeverReportsDoneDoesNotHoldTheCall)
{
    RecordingFixture f;
    WriteAll(f.core.dataFile("Greeting.wav"), wave(fmt(1, 8000, 16) + chunk("data", pcm(16000))));
    f.core.hooks.StartGreeting(2);
    f.clock.advance(6000);
    EXPECT_TRUE(f.hooks.isEmpty());
    f.clock.advance(500);
    EXPECT_EQ(f.hooks, QStringList{"tone2"});
}

TEST(Greeting, DeviceOpenFailureGoesStraightToTheTone)
{
    RecordingFixture f;
    f.audio.outOpenResult = wave::MMSYSERR_ALLOCATED;
    WriteAll(f.core.dataFile("Greeting.wav"), wave(fmt(1, 8000, 16) + chunk("data", pcm(1600))));
    f.core.hooks.StartGreeting(0);
    f.clock.advance(500);
    EXPECT_EQ(f.hooks, QStringList{"tone0"});
}

TEST(Greeting, ACallThatEndsStopsItsGreetingAndTheNextCallIsGreetedAfresh)
{
    RecordingFixture f;
    WriteAll(f.core.dataFile("Greeting.wav"), wave(fmt(1, 8000, 16) + chunk("data", pcm(320000))));
    f.core.lineTable.line[0].hCall = 101;
    f.core.hooks.StartGreeting(0);
    const std::uint32_t first = f.audio.lastOut();
    f.clock.advance(3000);
    f.core.hooks.StopGreeting(0); // the caller hung up 3 s into a 20 s greeting
    f.core.lineTable.line[0].hCall = 0;
    EXPECT_TRUE(f.audio.trace.join(',').endsWith("out.reset,out.close"));
    EXPECT_FALSE(f.pipeline->greeting.Timer3(0).isEnabled());
    f.clock.advance(30000);
    EXPECT_TRUE(f.hooks.isEmpty()) << "a tone sent after its call ended";

    f.core.lineTable.line[0].hCall = 102;
    f.core.hooks.StartGreeting(0);
    EXPECT_NE(f.audio.lastOut(), first);
    EXPECT_EQ(f.audio.trace.filter("out.write").size(), 2);
}

TEST(Greeting, TheToneGoesOnlyToTheCallThatWasGreeted)
{
    RecordingFixture f;
    WriteAll(f.core.dataFile("Greeting.wav"), wave(fmt(1, 8000, 16) + chunk("data", pcm(1600))));
    f.core.lineTable.line[1].hCall = 101;
    f.core.hooks.StartGreeting(1);
    f.audio.finishPlayback(f.audio.lastOut());
    // Another call holds the line by the time the end of the greeting is noticed.
    f.core.lineTable.line[1].hCall = 102;
    f.clock.advance(500);
    EXPECT_TRUE(f.hooks.isEmpty());
    EXPECT_FALSE(f.pipeline->greeting.Timer3(1).isEnabled());
}

} // namespace
