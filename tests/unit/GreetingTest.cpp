/*
 * Builds WAVE files byte by byte and checks which of them play, what reaches the sound device and
 * when the tone follows. A full run goes from StartGreeting through loading, opening and writing
 * the device to finishPlayback. The end is not acted on at once: a timer per line notices it,
 * closes the device and sends the tone, which the fixture records in hooks as "tone" and the line
 * number. Tests therefore advance the clock by 500 ms before looking for the tone. Other tests
 * call the reader or loader directly with cut or false headers.
 */
#include "tests/unit/RecordingTestFixture.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace {

// RIFF numbers are little-endian, so the bytes are laid out that way whatever the host's own
// order.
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
// The id must be exactly four characters, hence the trailing space in "fmt ". The size field gives
// the length without padding: a body of 1601 bytes says 1601 but takes up 1602.
QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray c = QByteArray(id, 4) + le32(body.size()) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}
// Without extra the body is 16 bytes. With extra it gains a two-byte extension size, so 0 gives 18
// bytes and no extension.
QByteArray fmt(int channels, int rate, int bits, int extra = -1)
{
    // 16-bit stereo gives 4 bytes a frame. Passing 0 bits gives 0, which is how the block align
    // case is made.
    const int align = channels * bits / 8;
    QByteArray b =
        le16(1) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
    if (extra >= 0)
        b += le16(extra);
    return chunk("fmt ", b);
}
QByteArray wave(const QByteArray& chunks)
{
    // The size counts the form type and the chunks, but not the 8 bytes of the RIFF id and the
    // size itself.
    return "RIFF" + le32(chunks.size() + 4) + "WAVE" + chunks;
}
// The bytes count upwards and start again after 256, which gives a sound that is not silence.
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
    // What the device should be given after conversion, not the length of the data in the file.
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
        // A file that cannot be played must not cost the caller the recording: the tone still
        // comes within half a second.
        f.clock.advance(500);
        EXPECT_EQ(f.hooks, QStringList{"tone1"}) << "the message is recorded all the same";
        return;
    }
    EXPECT_EQ(f.audio.trace.join(','),
              QStringLiteral("out.open:9,out.write:%1").arg(GetParam().playedBytes));
    // The flag is -1 while a greeting plays and 0 when none does.
    EXPECT_EQ(f.core.lineTable.line[1].greetingPlaying, -1);
    const auto& dev = f.audio.devices.at(f.audio.lastOut());
    EXPECT_EQ(dev.format.samplesPerSec, 8000u);
    EXPECT_EQ(dev.format.channels, 1);
    EXPECT_EQ(dev.format.bitsPerSample, 16);
}

// Unknown chunks before the data are skipped, but the data must come after fmt. For 16 kHz stereo,
// 6400 bytes are 1600 frames of 4 bytes, or 100 ms. At 8 kHz mono that is 800 samples of 2 bytes,
// so 1600 bytes are played. An odd length of 1601 loses its half sample.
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
        // Test names may not hold spaces or punctuation, so "16-byte fmt" becomes "16_byte_fmt".
        // The labels must still differ after that.
        QString n = QString::fromLatin1(info.param.what);
        for (QChar& c : n)
            if (!c.isLetterOrNumber())
                c = u'_';
        return n.toStdString();
    });

TEST(GreetingWave, AFileCutInsideItsHeadersIsNoWaveAndNothingPastItsEndIsRead)
{
    // The RIFF header takes 12 bytes, the fmt chunk 24 and the header of the data chunk 8. The
    // first 44 bytes thus hold no sample, and each shorter cut ends inside or between headers.
    const QByteArray whole = wave(fmt(1, 8000, 16) + chunk("data", pcm(16)));
    ASSERT_TRUE(ReadGreetingWave(whole));
    // Each cut in a buffer of its own size, so a read past the end is a read past
    // the allocation; up to 11 bytes the RIFF header still claims the form type.
    for (qsizetype n = 0; n < 44; ++n) {
        SCOPED_TRACE(n);
        const std::vector<char> bytes(whole.begin(), whole.begin() + n);
        // fromRawData borrows the memory instead of copying it, so the reader works on this exact
        // allocation, which must outlive the call.
        EXPECT_FALSE(ReadGreetingWave(QByteArray::fromRawData(bytes.data(), n)));
    }
}

TEST(Greeting, AHeaderThatPromisesMoreThanTheFileHoldsPlaysWhatItHoldsAndSaysSoOnce)
{
    RecordingFixture f;
    QByteArray file = wave(fmt(1, 8000, 16) + chunk("data", pcm(1600)));
    file.chop(400); // the data chunk still says 1600 bytes
    WriteAll(f.core.dataFile("Greeting.wav"), file);
    // The same file is greeted with twice. Each call plays the 1200 bytes that are there, 1600
    // less the 400 cut off, but the journal mentions it once.
    for (std::uint32_t call : {51u, 52u}) {
        f.core.lineTable.line[1].hLine = 2;
        f.core.lineTable.line[1].hCall = call;
        f.core.hooks.StartGreeting(1);
        EXPECT_TRUE(f.audio.trace.join(u',').endsWith("out.write:1200"));
        // Without this the second start would find a greeting still playing and do nothing.
        f.pipeline->greeting.StopGreeting(1);
    }
    const QStringList said = f.events().filter("Greeting.wav");
    ASSERT_EQ(said.size(), 1) << f.events().join('\n').toStdString();
    EXPECT_TRUE(said[0].startsWith(f.core.LoadText(1602))) << said[0].toStdString();
}

TEST(Greeting, ToneFollowsTenSecondGreetingWithinHalfASecond)
{
    RecordingFixture f;
    // At 8000 samples of 2 bytes a second, 160000 bytes last 10 seconds.
    WriteAll(f.core.dataFile("Greeting.wav"), wave(fmt(1, 8000, 16) + chunk("data", pcm(160000))));
    f.core.hooks.StartGreeting(0);
    const std::uint32_t out = f.audio.lastOut();
    f.clock.advance(10000);
    // The fake device reports the end only when told to. Even then no tone is sent until the timer
    // next runs.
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
    // The sound lasts 1 second and finishPlayback is never called. The line still waits at 6
    // seconds but gives up by 6.5, so a stuck device delays the tone without losing it.
    f.clock.advance(6000);
    EXPECT_TRUE(f.hooks.isEmpty());
    f.clock.advance(500);
    EXPECT_EQ(f.hooks, QStringList{"tone2"});
}

TEST(Greeting, DeviceOpenFailureGoesStraightToTheTone)
{
    RecordingFixture f;
    // Has to be set before the start, since the device is opened there. The failure leads to the
    // same tone as a finished greeting.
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
    // Well past the greeting's full length and the wait for a silent device, so any timer left
    // running would have sent its tone by now.
    f.clock.advance(30000);
    EXPECT_TRUE(f.hooks.isEmpty()) << "a tone sent after its call ended";

    f.core.lineTable.line[0].hCall = 102;
    f.core.hooks.StartGreeting(0);
    EXPECT_NE(f.audio.lastOut(), first);
    // One write for each call: the second greeting is a new playback on a new device handle, not
    // the rest of the first.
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
    // The timer finds the playback finished, but the line now holds call 102 instead of 101, so it
    // drops the tone and switches itself off.
    f.clock.advance(500);
    EXPECT_TRUE(f.hooks.isEmpty());
    EXPECT_FALSE(f.pipeline->greeting.Timer3(1).isEnabled());
}

} // namespace

namespace {

// Files shorter than a RIFF header, or whose sizes point past their end: none
// may be read beyond its last byte, and none is a greeting.
TEST(Greeting, ShortOrLyingFilesAreNotLoaded)
{
    const QByteArray good = wave(fmt(1, 8000, 16) + chunk("data", pcm(1600)));
    std::vector<std::pair<std::string, QByteArray>> files;
    // From nothing at all up to the complete 12-byte RIFF header, which has no chunks after it.
    for (int n = 0; n <= 12; ++n)
        files.push_back({"the first " + std::to_string(n) + " bytes", good.left(n)});
    // The size field is whole from 8 bytes on and claims almost the full 32-bit range, so checks
    // against the real length must not trust it.
    for (int n = 8; n <= 12; ++n)
        files.push_back({"a RIFF of 4 GB cut at " + std::to_string(n),
                         ("RIFF" + le32(0xFFFFFFF0) + "WAVE").left(n)});
    files.push_back(
        {"RIFF after another chunk, cut before WAVE", "JUNK" + le32(0) + "RIFF" + le32(4)});
    // The length is passed because the literal contains a zero byte. It holds one byte of body,
    // its padding, and then the next id.
    files.push_back({"RIFF after an odd chunk, cut in WAVE",
                     "JUNK" + le32(1) + QByteArray("x\0RIFF", 6) + le32(4) + "WA"});
    // A size of 4 covers only the form type, so the good chunks behind it lie outside the RIFF and
    // do not count.
    files.push_back({"RIFF size 4 hides the chunks",
                     "RIFF" + le32(4) + "WAVE" + fmt(1, 8000, 16) + chunk("data", pcm(1600))});
    files.push_back({"fmt cut short", "RIFF" + le32(100) + "WAVE" + "fmt " + le32(16) + pcm(10)});
    files.push_back(
        {"fmt chunk header cut", "RIFF" + le32(100) + "WAVE" + "fmt " + le32(16).left(2)});
    // mid(8) drops the chunk's own id and size, so that the false size can stand before an
    // otherwise good body.
    files.push_back({"fmt size past the end", "RIFF" + le32(100) + "WAVE" + "fmt " +
                                                  le32(0xFFFFFF00) + fmt(1, 8000, 16).mid(8) +
                                                  chunk("data", pcm(1600))});
    // The chunk claims 40 bytes but only 24 follow, ending just where the sub-format would begin.
    files.push_back({"extensible fmt cut before its sub-format",
                     "RIFF" + le32(100) + "WAVE" + "fmt " + le32(40) + le16(0xFFFE) + le16(1) +
                         le32(8000) + le32(16000) + le16(2) + le16(16) + le16(22) + le16(16) +
                         le32(4)});
    files.push_back({"data header cut", wave(fmt(1, 8000, 16) + "data" + le32(1600).left(2))});
    files.push_back(
        {"data size past the end, no samples", wave(fmt(1, 8000, 16) + "data" + le32(1600))});
    // One byte is half of a 16-bit sample, so there is still nothing to play.
    files.push_back(
        {"data size past the end, one byte", wave(fmt(1, 8000, 16) + "data" + le32(1600) + "x")});
    files.push_back(
        {"RIFF size past the end, data cut to one byte",
         "RIFF" + le32(0xFFFFFFF0) + "WAVE" + fmt(1, 8000, 16) + "data" + le32(2) + "x"});

    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        // A new fixture for each file, so a loaded flag cannot carry over from the one before.
        RecordingFixture f;
        const QString path = f.core.dataFile("Greeting.wav");
        WriteAll(path, bytes);
        f.pipeline->greeting.LoadGreeting(path, 0);
        EXPECT_EQ(f.pipeline->greeting.lineState(0).greetingLoaded, 0);
    }
}

} // namespace
