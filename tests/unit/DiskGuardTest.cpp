// The disk guard: the limits of the section "Care", what each level lets be
// recorded, and what it says as the free space of the recording folder and the
// capture folder changes, on the fake clock with a measured size set by the test.
#include "audio/DiskGuard.h"
#include "tests/support/CoreFixture.h"

#include <QDir>
#include <gtest/gtest.h>
#include <map>

namespace {

constexpr std::int64_t kMB = 1024 * 1024;
using diskspace::Level;

// A null text means the setting is not written at all, which is a different case from one written
// as "".
struct LimitsCase {
    const char* warn;
    const char* stop;
    const char* min;
    std::int64_t warnMB, stopMB, minMB;
};

class GuardFixture : public CoreFixture {
public:
    // Measuring, notifying and mailing are replaced before any check runs, so the free space is
    // whatever the test sets and each message lands in a list.
    GuardFixture()
    {
        core.lineTable.saveFolder = home.data() + "/waveFiles/";
        QDir().mkpath(core.lineTable.saveFolder);
        guard.measure = [this](const QString& folder) -> ResultOr<std::int64_t> {
            measured << folder;
            // Goes by the start of the path: the recording folder and anything below it gets
            // saveFree, every other folder captureFree.
            return folder.startsWith(core.lineTable.saveFolder) ? saveFree : captureFree;
        };
        guard.notify = [this](const QString& summary, const QString&) { notified << summary; };
        guard.mail = [this](const QString& subject, const QString&) { mailed << subject; };
    }
    // Both begin far above the limits, so a test need lower only the one it is about.
    std::int64_t saveFree = 10'000 * kMB;
    std::int64_t captureFree = 10'000 * kMB;
    QStringList measured, notified, mailed;
    // Declared last, so it is built after the values and lists its callbacks use and destroyed
    // before them.
    DiskGuard guard{core};
};

} // namespace

TEST(DiskGuard, TheLimitsAreReadFromCareAndABadValueKeepsItsDefault)
{
    // Each limit falls back on its own: words, negative numbers, fractions and an empty value give
    // the default, while blanks around a number are ignored. 0 is a valid value and is kept.
    const LimitsCase cases[] = {
        {nullptr, nullptr, nullptr, 500, 100, 20},
        {"1000", "200", "50", 1000, 200, 50},
        {"0", "0", "0", 0, 0, 0},
        {"lots", "-5", "7.5", 500, 100, 20},
        {" 300 ", "", "1", 300, 100, 1},
    };
    for (const LimitsCase& c : cases) {
        // A new fixture for each row, so that no setting is left over from the row before.
        CoreFixture f;
        if (c.warn)
            f.settings.WriteSetting("Care", "FreeWarnMB", c.warn);
        if (c.stop)
            f.settings.WriteSetting("Care", "FreeStopMB", c.stop);
        if (c.min)
            f.settings.WriteSetting("Care", "FreeMinMB", c.min);
        const diskspace::Limits l = diskspace::ReadLimits(f.settings);
        EXPECT_EQ(l.warnMB, c.warnMB) << (c.warn ? c.warn : "none");
        EXPECT_EQ(l.stopMB, c.stopMB) << (c.stop ? c.stop : "none");
        EXPECT_EQ(l.minMB, c.minMB) << (c.min ? c.min : "none");
    }
}

TEST(DiskGuard, EachLevelRecordsWhatItShould)
{
    const diskspace::Limits limits; // 500, 100, 20
    // A limit belongs to the better level: exactly 500 MB is still Plenty and one byte less is
    // Low. The same holds at 100 and at 20.
    const struct {
        std::int64_t freeBytes;
        Level level;
        bool message, conversation;
    } cases[] = {
        {100'000 * kMB, Level::Plenty, true, true},   {500 * kMB, Level::Plenty, true, true},
        {500 * kMB - 1, Level::Low, true, true},      {100 * kMB, Level::Low, true, true},
        {100 * kMB - 1, Level::Stop, true, false},    {20 * kMB, Level::Stop, true, false},
        {20 * kMB - 1, Level::Minimum, false, false}, {0, Level::Minimum, false, false},
    };
    for (const auto& c : cases) {
        const Level level = diskspace::LevelOf(c.freeBytes, limits);
        EXPECT_EQ(level, c.level) << c.freeBytes;
        // Kind "A" is a message and goes on being recorded at Stop; "M" and "O" are conversations
        // and end there.
        EXPECT_EQ(diskspace::Records(level, "A"), c.message) << c.freeBytes;
        EXPECT_EQ(diskspace::Records(level, "M"), c.conversation) << c.freeBytes;
        EXPECT_EQ(diskspace::Records(level, "O"), c.conversation) << c.freeBytes;
    }
    // Limits of 0 turn the guard off: even a full disk records.
    EXPECT_EQ(diskspace::LevelOf(0, {0, 0, 0}), Level::Plenty);
}

TEST(DiskGuard, EachChangeIsSaidOnceAndTheWorseOnesAreNotifiedAndMailedOnceADay)
{
    GuardFixture f;
    // Free space of the fuller file system, minute by minute; what the journal adds.
    const struct {
        std::int64_t captureMB;
        Level level;
        const char* journal; // "" for nothing
    } steps[] = {
        {10'000, Level::Plenty, ""},
        {400, Level::Low, "Free space is low: 400 MB left on "},
        {390, Level::Low, ""},
        {90, Level::Stop,
         "Free space below 100 MB: conversations are no longer recorded, messages still are"},
        {80, Level::Stop, ""},
        {10, Level::Minimum,
         "Free space below 20 MB: calls get the announcement only, nothing is recorded"},
        {600, Level::Plenty, "Free space is back, 600 MB: recording again"},
        {300, Level::Low, "Free space is low: 300 MB left on "},
    };
    for (const auto& s : steps) {
        // Only the capture folder changes while the recording folder stays at 10,000 MB, so the
        // level has to follow the smaller of the two.
        f.captureFree = s.captureMB * kMB;
        // Remembers how many journal lines there were, so that only those of this step are
        // compared. At 390 and 80 MB the level is unchanged and nothing may be added.
        const qsizetype before = f.events().size();
        // Moving the fake clock on by one interval makes the guard's timed check run; the test
        // does not call it directly.
        f.clock.advance(DiskGuard::kCheckMs);
        EXPECT_EQ(f.guard.level(), s.level) << s.captureMB;
        const QStringList added = f.events().mid(before);
        if (*s.journal == 0) {
            EXPECT_TRUE(added.isEmpty()) << s.captureMB << ": " << added.join("|").toStdString();
        } else {
            ASSERT_EQ(added.size(), 1) << s.captureMB << ": " << added.join("|").toStdString();
            EXPECT_TRUE(added.front().startsWith(s.journal)) << added.front().toStdString();
        }
    }
    // The capture folder was the fuller one; both were measured.
    EXPECT_TRUE(f.events().filter("Free space is low: 400 MB left on ").front().endsWith("tmp/"));
    EXPECT_TRUE(f.measured.contains(f.core.lineTable.saveFolder));
    // Four changes for the worse, one mail that day; the next day mails again.
    EXPECT_EQ(f.notified.size(), 4);
    EXPECT_EQ(f.mailed, QStringList{"Parlowin: the disk is nearly full"});
    // Moves the date on so that a second mail is allowed. A mail still needs a change for the
    // worse, here from Low at 300 MB to Stop at 50 MB.
    f.clock.setLocalTime(f.clock.localNow().addDays(1));
    f.captureFree = 50 * kMB;
    f.clock.advance(DiskGuard::kCheckMs);
    EXPECT_EQ(f.mailed.size(), 2);
}

TEST(DiskGuard, ARecordingIsAskedForWithAFreshMeasurementAndARefusalSaysWhy)
{
    GuardFixture f;
    // At 60 MB conversations are refused and a message is still taken. At 5 MB the message is
    // refused as well, and only there does announceOnly() hold.
    const struct {
        std::int64_t saveMB;
        const char* kind;
        bool allowed;
        bool announceOnly;
    } cases[] = {
        {1000, "M", true, false}, {60, "M", false, false}, {60, "O", false, false},
        {60, "A", true, false},   {5, "A", false, true},   {1000, "A", true, false},
    };
    for (const auto& c : cases) {
        // The clock is not moved, so the new figure can reach the answer only if the guard
        // measures again when asked.
        f.saveFree = c.saveMB * kMB;
        const qsizetype before = f.events().size();
        EXPECT_EQ(f.guard.allowsRecording(2, c.kind), c.allowed) << c.saveMB << c.kind;
        EXPECT_EQ(f.guard.announceOnly(2), c.announceOnly) << c.saveMB;
        // Holds the lines of both calls above. A change of level may add its own line, so the
        // checks filter by text instead of counting them all.
        const QStringList added = f.events().mid(before);
        EXPECT_EQ(added
                      .filter("Line2 not recorded, the disk is nearly full: " +
                              QString::number(c.saveMB) + " MB free")
                      .size(),
                  c.allowed ? 0 : 1)
            << added.join("|").toStdString();
        EXPECT_EQ(added.filter("Line2 answered with the announcement only").size(),
                  c.announceOnly ? 1 : 0);
    }
}

TEST(DiskGuard, AFileSystemThatCannotBeMeasuredStopsNothing)
{
    GuardFixture f;
    // Both folders now give an error. With no figure to go by, the guard allows the recording and
    // its status text stays empty.
    f.guard.measure = [](const QString&) -> ResultOr<std::int64_t> {
        return Result::failure("Permission denied");
    };
    EXPECT_TRUE(f.guard.allowsRecording(0, "M"));
    EXPECT_EQ(f.guard.statusText(), "");
}

TEST(DiskGuard, TheStatusTextGivesTheFreeSpaceAndWhatTheRecordingsTake)
{
    GuardFixture f;
    // The smaller of the two figures is the one shown, and the 5 odd bytes show that it is rounded
    // down.
    f.captureFree = 1234 * kMB + 5;
    QFile one(f.core.lineTable.saveFolder + "M2001-09-06~10-00-00.wav");
    ASSERT_TRUE(one.open(QIODevice::WriteOnly));
    // resize() gives the file its length without writing any sound data; the 100 bytes over vanish
    // in the text but not in recordingsBytes().
    ASSERT_TRUE(one.resize(3 * kMB + 100));
    one.close();
    (void)f.guard.check();
    EXPECT_EQ(f.guard.statusText(), "Free 1234 MB, recordings 3 MB");
    EXPECT_EQ(f.guard.recordingsBytes(), 3 * kMB + 100);
    // The folder is listed again after half an hour, the free space every minute.
    QFile two(f.core.lineTable.saveFolder + "M2001-09-06~10-05-00.wav");
    ASSERT_TRUE(two.open(QIODevice::WriteOnly));
    ASSERT_TRUE(two.resize(2 * kMB));
    two.close();
    f.captureFree = 1000 * kMB;
    f.clock.advance(DiskGuard::kCheckMs);
    // The free space is new, but the second recording is not counted yet because the folder's size
    // is kept from the earlier listing.
    EXPECT_EQ(f.guard.statusText(), "Free 1000 MB, recordings 3 MB");
    f.clock.advance(DiskGuard::kSizeEveryMs);
    // 3 MB and 100 bytes plus 2 MB, again rounded down.
    EXPECT_EQ(f.guard.statusText(), "Free 1000 MB, recordings 5 MB");
    // Below 10 GB the size is in whole MB, rounded down, so one byte less than 10 GB is 10239 MB.
    // From there on it is in GB with one decimal, rounded to the nearest: 900 of 1024 MB is 0.879,
    // hence 70.9.
    const std::map<std::int64_t, const char*> sizes = {{0, "0 MB"},
                                                       {kMB - 1, "0 MB"},
                                                       {10 * 1024 * kMB - 1, "10239 MB"},
                                                       {10 * 1024 * kMB, "10.0 GB"},
                                                       {70 * 1024 * kMB + 900 * kMB, "70.9 GB"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(diskspace::SizeText(bytes), text) << bytes;
}
