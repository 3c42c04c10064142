// Files a person may edit while the program runs: what tells an edit on disk from
// the program's own write, which entry a window meant after a fresh reading, and
// the one journal line a reading with skipped lines takes.
#include "base/WatchedFile.h"
#include "base/FileReadReport.h"
#include "base/TextTable.h"
#include "tests/support/TempHome.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <gtest/gtest.h>

// The steps build on one another: Read takes down the state that the next MayHaveChanged and Read
// compare with, so moving one changes what the later ones test.
TEST(WatchedFile, TheProgramsOwnWriteIsNoEditButAnotherProgramsIs)
{
    TempHome home;
    WatchedFile file(home.data() + "/Blocked.txt");
    QByteArray content;
    // Set to true first, so that the false expected below must come from Read; a missing file
    // still counts as a successful reading.
    bool exists = true;
    EXPECT_TRUE(file.MayHaveChanged()) << "nothing read yet";
    ASSERT_TRUE(file.Read(content, exists));
    EXPECT_FALSE(exists);
    EXPECT_FALSE(file.readFoundAnEdit()) << "the first reading";
    EXPECT_FALSE(file.MayHaveChanged()) << "still missing";

    ASSERT_TRUE(file.Write("5550123\n"));
    // The content went from no file to one line since the last reading, yet this is no edit,
    // because Write went through the same object.
    ASSERT_TRUE(file.Read(content, exists));
    EXPECT_EQ(content, "5550123\n");
    EXPECT_FALSE(file.readFoundAnEdit()) << "what the program wrote itself";

    // WriteAll goes past the WatchedFile and so plays the other program. The text grows from 8 to
    // 14 bytes, so the change shows even if both writes bear the same time.
    WriteAll(file.path(), "5550123\n0800*\n");
    EXPECT_TRUE(file.MayHaveChanged());
    ASSERT_TRUE(file.Read(content, exists));
    EXPECT_TRUE(file.readFoundAnEdit());

    // Saved again unchanged: read again, but not an edit.
    WriteAll(file.path(), "5550123\n0800*\n");
    ASSERT_TRUE(file.Read(content, exists));
    EXPECT_FALSE(file.readFoundAnEdit());

    ASSERT_TRUE(QFile::remove(file.path()));
    EXPECT_TRUE(file.MayHaveChanged());
    // The file is missing as at the first reading, but now an earlier reading had content, and
    // that makes it an edit.
    ASSERT_TRUE(file.Read(content, exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(file.readFoundAnEdit()) << "deleted";
}

TEST(WatchedFile, AReplacementOfTheSameSizeAndTimeIsAnotherVersion)
{
    TempHome home;
    const QString path = home.data() + "/Allowed.txt";
    WriteAll(path, "5550001\n");
    const QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // Taken only after the time is set back, so that modifiedNs holds the stamp that the
    // replacement gets too.
    const FileVersion before = FileVersion::Of(path);
    ASSERT_TRUE(before.exists);

    QSaveFile other(path); // what most editors do: a new file renamed over the old
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("5550002\n");
    ASSERT_TRUE(other.commit());
    {
        // The renamed file brings its own modification time, so the stamp must be set again after
        // the commit.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const FileVersion after = FileVersion::Of(path);
    // Equal size and time are shown first; the inequality must then rest on something else that
    // FileVersion holds.
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.modifiedNs, before.modifiedNs);
    EXPECT_NE(after, before);
    EXPECT_FALSE(FileVersion::Of(path + ".missing").exists);
}

TEST(WatchedFile, AnEntryIsFoundAgainAmongItsEquals)
{
    using List = std::vector<QString>;
    struct Case {
        const char* what;
        List before;
        int index;
        List after;
        int found;
    };
    // An entry is matched by its text and its place among equal ones. In {a, b, a} index 2 is the
    // second a, which stands at 3 in {x, a, b, a}; if just one a is left, that one is taken. An
    // index outside the old list gives -1.
    const Case cases[] = {
        {"unchanged", {"a", "b", "c"}, 1, {"a", "b", "c"}, 1},
        {"a line added above", {"a", "b"}, 0, {"x", "a", "b"}, 1},
        {"gone", {"a", "b"}, 0, {"b"}, -1},
        {"the second of two equals", {"a", "b", "a"}, 2, {"x", "a", "b", "a"}, 3},
        {"fewer equals remain", {"a", "a"}, 1, {"x", "a"}, 1},
        {"index outside", {"a"}, 1, {"a"}, -1},
        {"negative index", {"a"}, -1, {"a"}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSameEntry(c.before, c.index, c.after), c.found) << c.what;
}

TEST(FileReadReport, SkippedLinesTakeOneShortLineInEachLanguage)
{
    // Runs from 3 to 100002, so 100000 lines: the event gives the full count but lists five
    // numbers before the dots.
    QList<int> many;
    for (int n = 3; n < 100003; ++n)
        many << n;
    struct Case {
        int languageBase;
        FileReadReport report;
        QStringList events;
    };
    // The outside change is told before the skipped lines or the error, and a reading with nothing
    // to report gives no event.
    const Case cases[] = {
        {0, {"Blocked.txt", {}, {}, false}, {}},
        {0,
         {"Blocked.txt", {}, {3, 4, 6}, false},
         {"Lines skipped when reading Blocked.txt: 3 (lines 3, 4, 6)"}},
        {0,
         {"Rings.txt", {}, many, false},
         {"Lines skipped when reading Rings.txt: 100000 (lines 3, 4, 5, 6, 7, ...)"}},
        {0,
         {"Allowed.txt", {}, {2}, true},
         {"Changed outside Parlowin, so read again before the change: Allowed.txt",
          "Lines skipped when reading Allowed.txt: 1 (lines 2)"}},
        {0,
         {"Blocked.txt", "Permission denied", {}, false},
         {"Could not read Blocked.txt: Permission denied"}},
        {1000,
         {"Blocked.txt", {}, {3, 4, 6}, false},
         {QString::fromUtf8("读取时跳过的行 Blocked.txt: 3 (行号 3, 4, 6)")}},
        {2000,
         {"Blocked.txt", "Permission denied", {}, true},
         {QString::fromUtf8("已在 Parlowin 之外變更，變更前已重新讀取: Blocked.txt"),
          QString::fromUtf8("無法讀取 Blocked.txt: Permission denied")}},
    };
    for (const Case& c : cases) {
        TextTable texts;
        texts.setLanguageBase(c.languageBase);
        EXPECT_EQ(FileReadEvents(texts, c.report), c.events) << c.events.join(u'\n').toStdString();
    }
}
