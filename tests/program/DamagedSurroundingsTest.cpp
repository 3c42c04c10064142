// The whole program when what surrounds it is damaged: a settings file with a
// line nobody can read, a journal file that cannot be opened at midnight. Calls
// go on being answered, recorded and journaled.
#include "tests/support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each line is a time in milliseconds, a line number and a step; quit names no line. The call is
// picked up at 3500 and hung up at 12000, so the quit at 15000 leaves three seconds for the
// recording to be finished and entered in the settings.
const QByteArray kPickup = "500 0 audio file=caller-speech.wav\n"
                           "1000 0 ring count=10 interval=2000\n"
                           "3500 0 pickup\n"
                           "12000 0 hangup\n"
                           "15000 quit\n";

} // namespace

// One unreadable line is put into otherwise good settings. The run must use the values around it,
// append to the recording list instead of starting it anew, and leave a byte-for-byte copy of the
// file as it was found.
TEST(DamagedSurroundings, ASettingsLineNobodyCanReadCostsNothingElse)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    QByteArray ini = ReadAll(f.home.settingsFile());
    // A line another program or a bad edit left in the middle, and an earlier
    // recording in the recent list.
    ini.replace("Time=195\n", "Time=195\n\x01\xff garbage without an equals sign\n");
    // The list already holds entry 0, so the new recording has to appear as entry 1 without
    // replacing it.
    ini += "[Data]\n0=M2001-09-05~09-00-00.wav\n";
    WriteAll(f.home.settingsFile(), ini);

    ASSERT_TRUE(f.start(f.writeScenario("pickup.scn", kPickup)));
    ASSERT_TRUE(f.runUntilEnded());
    // A setup question would mean that the damaged file was treated as if there were none.
    EXPECT_FALSE(f.frontEnd->asked.contains("setup")) << "started as a first run";
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1);
    const QString ini2 = f.settingsText();
    EXPECT_EQ(IniValue(ini2, "Data", "0"), "M2001-09-05~09-00-00.wav");
    EXPECT_EQ(IniValue(ini2, "Data", "1"), recordings.front());
    EXPECT_EQ(IniValue(ini2, "Line0", "Param1"), "2100");
    // The file as it was found is kept beside it.
    const QStringList copies =
        QDir(f.home.config() + "/Parlowin").entryList({"Parlowin.ini.corrupt-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(ReadAll(f.home.config() + "/Parlowin/" + copies.front()), ini);
}

// The clock starts 20 seconds before midnight, and a folder bears the name of the next day's
// journal file, so opening that file fails. Once the folder is gone, the lines held meanwhile must
// reach the new file in their order.
TEST(DamagedSurroundings, AJournalFileThatCannotBeOpenedAtMidnightLosesNoLine)
{
    ProgramFixture f(QDateTime(QDate(2001, 9, 6), QTime(23, 59, 40)));
    f.writeCalibratedSettings();
    // Something occupies the next day's journal file.
    const QString nextDay = f.home.data() + "/LogFiles/01-09-07.txt";
    ASSERT_TRUE(QDir().mkpath(nextDay));
    // The roll comes at 00:00:40; the call rings from 00:00:50 and ends 00:01:11.
    const QByteArray call = "500 0 audio file=caller-speech.wav\n"
                            "70000 0 ring count=10 interval=2000\n"
                            "72500 0 pickup\n"
                            "91000 0 hangup\n"
                            "100000 quit\n";
    ASSERT_TRUE(f.start(f.writeScenario("midnight.scn", call)));
    // 85 seconds after 23:59:40 it is 00:01:05, between the pickup at 72500 and the hang-up at
    // 91000. The folder is therefore removed while the call still runs, and later lines give the
    // journal its chance to open the file.
    f.clock.advance(85000); // the call is being recorded, its lines held
    ASSERT_TRUE(QDir(nextDay).removeRecursively());
    ASSERT_TRUE(f.runUntilEnded());
    ASSERT_EQ(f.recordings().size(), 1);
    const QString journal = QString::fromUtf8(ReadAll(nextDay));
    // indexOf gives -1 for a missing text. Requiring ring to be at least 0 and the three positions
    // to rise proves at once that all three lines are there and in order.
    const qsizetype ring = journal.indexOf("Line0Ring...");
    const qsizetype start = journal.indexOf("Line0Start Recording");
    const qsizetype end = journal.indexOf("Line0Disconnected");
    EXPECT_TRUE(ring >= 0 && ring < start && start < end) << journal.toStdString();
    EXPECT_FALSE(ReadAll(f.home.data() + "/LogFiles/01-09-06.txt").contains("Line0Ring..."));
}

namespace {

// A call picked up on an extension, then one the program answers.
const QByteArray kTwoCalls = "500 0 audio file=caller-speech.wav\n"
                             "1000 0 ring count=10 interval=2000\n"
                             "3500 0 pickup\n"
                             "14000 0 hangup\n"
                             "16000 0 ring count=10 interval=2000\n"
                             "30500 0 audio file=message.wav\n"
                             "40000 0 hangup\n"
                             "43000 quit\n";

// Builds a 44-byte header for 16-bit PCM and sampleBytes bytes after it. The two sizes are written
// as given, not computed, so a caller can make them disagree with the content. A truthful riffSize
// is 36 + dataSize, as the first 8 bytes don't count.
QByteArray Wave(std::uint32_t riffSize, std::uint16_t channels, std::uint32_t rate,
                std::uint32_t dataSize, int sampleBytes)
{
    // The bytes are copied in the host's order, which gives the little-endian fields WAVE needs
    // only on a little-endian machine.
    auto u32 = [](std::uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    QByteArray w = "RIFF" + u32(riffSize) + "WAVEfmt " + u32(16) + u16(1) + u16(channels) +
                   u32(rate) + u32(rate * channels * 2) + u16(std::uint16_t(channels * 2)) +
                   u16(16) + "data" + u32(dataSize);
    for (int i = 0; i < sampleBytes; ++i)
        w += char((i * 37) & 0x7f);
    return w;
}

// An xorshift generator: the same seed gives the same bytes, so a failing case can be repeated.
// The state must not begin at zero, because it would stay zero and yield no noise.
QByteArray Noise(qsizetype size, int seed)
{
    QByteArray b(size, '\0');
    std::uint32_t x = 2463534242u + std::uint32_t(seed);
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x);
    }
    return b;
}

// One row of the table below. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores. A null named skips the search for a message.
struct DamagedFile {
    const char* name;
    const char* file; // relative to the data folder; "ini" for the settings file
    std::function<void(const QString& path)> damage;
    const char* named; // what the message says to name the file
    int recordings;    // of the two calls
};

void Put(const QString& path, const QByteArray& content)
{
    WriteAll(path, content);
}

void MakeFolder(const QString& path)
{
    QDir().mkpath(path);
}

// The folder has to go first, since a file can't be written under a name that a folder holds.
void ReplaceByPlainFile(const QString& path)
{
    QDir(path).removeRecursively();
    WriteAll(path, "not a folder");
}

// The content is captured by value because the returned function runs in the test body, long after
// the argument is gone.
std::function<void(const QString&)> Content(QByteArray content)
{
    return [content](const QString& path) { Put(path, content); };
}

// The lines must end in a newline, or the next section's header would be joined to them. In
// "[Config]\nTime=195\n[Line0]" the search finds the newline at 17 and inserts at 18, just before
// the bracket. With no later section they go to the end.
std::function<void(const QString&)> IniWith(QByteArray lines)
{
    return [lines](const QString& path) {
        QByteArray ini = ReadAll(path);
        // Last in [Config], so they are what is read, not the values before them.
        const qsizetype next = ini.indexOf("\n[", ini.indexOf("[Config]\n"));
        ini.insert(next < 0 ? ini.size() : next + 1, lines);
        Put(path, ini);
    };
}

// GoogleTest finds this by its name and prints the row's name instead of the raw bytes of the
// struct.
void PrintTo(const DamagedFile& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedAtStart : public testing::TestWithParam<DamagedFile> {};

} // namespace

TEST_P(DamagedAtStart, AMessageNamesTheFileAndCallsAreStillAnsweredAndRecorded)
{
    const DamagedFile& c = GetParam();
    ProgramFixture f;
    f.writeCalibratedSettings();
    const QString path =
        QString(c.file) == "ini" ? f.home.settingsFile() : f.home.data() + "/" + c.file;
    // The damage comes after the calibrated settings are written, as IniWith edits that file, and
    // before the start, which has to meet it.
    c.damage(path);
    // The capture must be ended before an assertion can leave the test, or it would swallow later
    // output and the next capture would fail. Hence start and run only store their results until
    // the text is fetched.
    testing::internal::CaptureStderr();
    const bool started = f.start(f.writeScenario("two.scn", kTwoCalls));
    const bool ended = started && f.runUntilEnded();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(started) << err.toStdString();
    ASSERT_TRUE(ended) << err.toStdString();

    // The journal may itself be what is damaged, so a message counts wherever it appears: journal,
    // message box or standard error.
    QStringList said = f.journal();
    for (const MessageRequest& m : f.messages)
        said << m.text;
    said << err.split(u'\n');
    if (c.named) {
        EXPECT_FALSE(said.filter(QString::fromUtf8(c.named)).isEmpty())
            << "nothing names " << c.named << ":\n"
            << said.join("\n").toStdString();
    }
    EXPECT_EQ(f.recordings().size(), c.recordings) << said.join("\n").toStdString();
    // The bound is 8 * 32 * 1000 / 30 = 8533 bytes, eight seconds of sound, which leaves a margin
    // below the roughly ten seconds of each call.
    for (const QString& name : f.recordings()) {
        EXPECT_EQ(said.filter("Recording not saved").size(), 0) << name.toStdString();
        // Both calls last about ten seconds; TrueSpeech takes 32 bytes per 30 ms.
        // A damaged value must not cut a recording short.
        EXPECT_GT(QFileInfo(RecordingFolder(f.home) + u'/' + name).size(), 8 * 32 * 1000 / 30)
            << name.toStdString();
    }
}

// Cutting the greeting at 30 bytes ends it inside the format chunk, before any samples. The lying
// greeting claims 0xFFFFFF00 bytes of data but holds 4000. Shifts by 20 count in megabytes, so 3
// << 20 is 3145728 digits on one line. Two settings rows look for the rejected value in the
// message instead of the file's name.
INSTANTIATE_TEST_SUITE_P(
    DamagedSurroundings, DamagedAtStart,
    testing::Values(
        DamagedFile{"EmptyGreeting", "Greeting.wav", Content({}), "Greeting.wav", 2},
        DamagedFile{"TruncatedGreeting", "Greeting.wav",
                    Content(Wave(36 + 16000, 1, 8000, 16000, 16000).left(30)), "Greeting.wav", 2},
        DamagedFile{"RandomGreeting", "Greeting.wav", Content(Noise(20000, 1)), "Greeting.wav", 2},
        DamagedFile{"GreetingIsAFolder", "Greeting.wav", MakeFolder, "Greeting.wav", 2},
        DamagedFile{"GreetingSizesLie", "Greeting.wav",
                    Content(Wave(0xFFFFFFF0u, 1, 8000, 0xFFFFFF00u, 4000)), "Greeting.wav", 2},
        DamagedFile{"GreetingWithoutChannels", "Greeting.wav",
                    Content(Wave(36 + 8000, 0, 8000, 8000, 8000)), "Greeting.wav", 2},
        DamagedFile{"GreetingWithoutSampleRate", "Greeting.wav",
                    Content(Wave(36 + 8000, 1, 0, 8000, 8000)), "Greeting.wav", 2},
        DamagedFile{"BinaryRings", "Rings.txt", Content(Noise(4000, 2)), "Rings.txt", 2},
        DamagedFile{"OverlongRings", "Rings.txt",
                    Content("1,2,3,4,5,6,7 08:00 18:00 3" + QByteArray(3 << 20, '7') + "\n"),
                    "Rings.txt", 2},
        DamagedFile{"BinaryPhoneBook", "PhoneBook.txt", Content(Noise(5000, 3)), "PhoneBook.txt",
                    2},
        DamagedFile{"OverlongPhoneBook", "PhoneBook.txt", Content(Noise(5 << 20, 4)),
                    "PhoneBook.txt", 2},
        DamagedFile{"SettingsWithBinaryJunk", "ini", IniWith(Noise(3000, 5) + "\n"), "Parlowin.ini",
                    2},
        DamagedFile{"SettingsWithA5MBValue", "ini",
                    IniWith("Last_CallerID=" + QByteArray(5 << 20, '9') + "\n"), "Parlowin.ini", 2},
        DamagedFile{"SettingsNumbersOutOfRange", "ini",
                    IniWith("Rings=99999999999999\nTime=-40\nLanguage=7\n"),
                    "Time=-40 is out of range", 2},
        DamagedFile{"SettingsNumbersThatAreNotNumbers", "ini",
                    IniWith("Rings=four\nTime=lots\nLine=yes\n"), "Rings=four is not a number", 2},
        DamagedFile{"LogFilesIsAPlainFile", "LogFiles", ReplaceByPlainFile, "LogFiles", 2},
        DamagedFile{"CaptureFolderIsAPlainFile", "tmp", ReplaceByPlainFile, "tmp", 2},
        DamagedFile{"RecordingFolderIsAPlainFile", "waveFiles", ReplaceByPlainFile, "waveFiles",
                    2}),
    [](const auto& info) { return std::string(info.param.name); });
