/*
 * Runs backups between two real folders and checks what each run copies, moves, skips or leaves.
 * Run goes through the recordings in order of name, asks a callback before it overwrites and
 * reports progress to another that can stop it; its report names the recordings that were done.
 * The record lists are not changed by Run: the caller hands the names done to
 * RemoveMovedRecordings afterwards, so a partial move takes out just the entries whose files have
 * gone.
 */
#include "records/RecordingBackup.h"
#include "records/RecordLists.h"
#include "tests/support/CoreFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

using namespace recordingbackup;

namespace {

// source, target and lists use home and settings of the base, which is complete before they are
// initialised. Both paths end in a slash, because names are appended directly.
struct BackupFixture : CoreFixture {
    QString source = home.root() + "/calls/";
    QString target = home.root() + "/backup/";
    RecordLists lists{settings};
    std::vector<QString> asked;

    // Three recordings of distinct sizes, listed as the record lists hold them,
    // and one file that is no recording.
    BackupFixture()
    {
        QDir().mkpath(source);
        QDir().mkpath(target);
        put(source + "A2001-09-06~09-00-00.wav", 3000);
        put(source + "M2001-09-06~09-10-00~5551234.wav", 70000);
        put(source + "O2001-09-06~09-20-00.wav", 12);
        put(source + "notes.txt", 5);
        lists.AddRecording("A2001-09-06~09-00-00.wav");
        lists.AddRecording("M2001-09-06~09-10-00~5551234.wav");
        lists.AddRecording("O2001-09-06~09-20-00.wav");
    }
    // The size also shifts the pattern: 3000 bytes start with 184, 70000 with 112 and 12 with 12.
    // A copy that mixed up two recordings would thus differ from its first byte, not just in
    // length.
    static QByteArray content(int bytes)
    {
        QByteArray b(bytes, '\0');
        for (int i = 0; i < bytes; ++i)
            b[i] = static_cast<char>((i * 7 + bytes) & 0xff);
        return b;
    }
    static void put(const QString& path, int bytes) { WriteAll(path, content(bytes)); }
    // Notes each name it is asked about and gives the same answer throughout. The callback holds a
    // pointer to this fixture, so it must not outlive it.
    AskOverwrite answer(Overwrite a)
    {
        return [this, a](const QString& name) {
            asked.push_back(name);
            return a;
        };
    }
    QStringList files(const QString& folder) const
    {
        // Hidden files are included so that a temporary copy left behind is seen. The order is
        // case-sensitive, which puts "notes.txt" after the names in capitals.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QStringList allEntries() const { return lists.lstLastTen() + lists.lstUnread(); }
};

// In the order in which Run takes them, so the position in this list is also the index given to
// the progress callback.
const QStringList kAll = {"A2001-09-06~09-00-00.wav", "M2001-09-06~09-10-00~5551234.wav",
                          "O2001-09-06~09-20-00.wav"};

// Uses kAll while it is being initialised and so has to be defined after it in this file.
const std::map<QString, int> kSizes = {{kAll[0], 3000}, {kAll[1], 70000}, {kAll[2], 12}};

} // namespace

TEST(RecordingBackup, CopyLeavesTheRecordingsAndTheListsAndWritesEqualCopies)
{
    BackupFixture f;
    std::vector<int> seen;
    const Report r = recordingbackup::Run(f.source, f.target, Mode::Copy, f.answer(Overwrite::No),
                                          [&seen](int index, int count, const QString&) {
                                              EXPECT_EQ(count, 3);
                                              seen.push_back(index);
                                              return true;
                                          });
    EXPECT_TRUE(r.failure.ok());
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.done, kAll);
    // Three recordings give four calls: one before each file, with indexes 0 to 2, and a last one
    // where the index equals the count.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(f.files(f.target), kAll); // no temporary file left, no notes.txt
    for (const QString& name : kAll)
        EXPECT_EQ(ReadAll(f.target + name), ReadAll(f.source + name)) << name.toStdString();
    EXPECT_EQ(f.files(f.source).size(), 4);
    f.lists.RemoveMovedRecordings({}); // a copy moves nothing
    EXPECT_EQ(f.allEntries().size(), 3);
}

TEST(RecordingBackup, MoveEmptiesTheFolderOfRecordingsAndTheirEntriesOnly)
{
    BackupFixture f;
    // This entry has no file in the folder, so it is not among the names done and has to survive
    // the removal. Clearing the lists as a whole would lose it.
    f.lists.AddRecording("M2001-09-05~08-00-00.wav"); // listed, file already gone
    const Report r = recordingbackup::Run(f.source, f.target, Mode::Move, f.answer(Overwrite::No));
    ASSERT_TRUE(r.failure.ok()) << r.failure.error().toStdString();
    EXPECT_EQ(r.done, kAll);
    EXPECT_EQ(f.files(f.source), QStringList({"notes.txt"}));
    EXPECT_EQ(f.files(f.target), kAll);
    EXPECT_EQ(ReadAll(f.target + kAll[1]), BackupFixture::content(70000));

    f.lists.RemoveMovedRecordings(r.done);
    EXPECT_EQ(f.allEntries(), QStringList({"M2001-09-05~08-00-00.wav"}));
    // Saved: a restart reads the same lists.
    RecordLists again(f.settings);
    again.LoadRecordLists();
    EXPECT_EQ(again.lstLastTen(), QStringList({"M2001-09-05~08-00-00.wav"}));
    EXPECT_TRUE(again.lstUnread().isEmpty());
}

TEST(RecordingBackup, CancelledMoveKeepsTheFilesNotYetReached)
{
    BackupFixture f;
    // Returns true for index 0 and false for index 1, so the run stops after the first recording
    // and before the second is touched.
    const Report r = recordingbackup::Run(f.source, f.target, Mode::Move, f.answer(Overwrite::No),
                                          [](int index, int, const QString&) { return index < 1; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.done, QStringList({kAll[0]}));
    EXPECT_EQ(f.files(f.target), QStringList({kAll[0]}));
    EXPECT_EQ(f.files(f.source), QStringList({kAll[1], kAll[2], "notes.txt"}));
    f.lists.RemoveMovedRecordings(r.done);
    EXPECT_EQ(f.lists.lstLastTen(), QStringList({kAll[1], kAll[2]}));
    // The recording that moved was the A one, the single unread entry, so its list ends up empty.
    EXPECT_TRUE(f.lists.lstUnread().isEmpty());
}

TEST(RecordingBackup, MoveFailingHalfWayKeepsThatFileAndTheRest)
{
    BackupFixture f;
    // Something that is no file sits under the second recording's name: its copy
    // cannot take that name.
    QDir().mkpath(f.target + kAll[1] + "/inside");
    // Yes gets past the question, so the failure comes from putting the copy in place. The folder
    // there is not empty and cannot simply be replaced by a file.
    const Report r = recordingbackup::Run(f.source, f.target, Mode::Move, f.answer(Overwrite::Yes));
    EXPECT_EQ(f.asked, std::vector<QString>({kAll[1]}));
    EXPECT_FALSE(r.failure.ok());
    EXPECT_EQ(r.failedName, kAll[1]);
    // What was moved before the failure stays moved and is reported, so the lists can still be
    // brought into line with the folder.
    EXPECT_EQ(r.done, QStringList({kAll[0]}));
    EXPECT_EQ(f.files(f.source), QStringList({kAll[1], kAll[2], "notes.txt"}));
    EXPECT_EQ(ReadAll(f.source + kAll[1]), BackupFixture::content(70000));
    EXPECT_EQ(f.files(f.target), QStringList({kAll[0]})); // no half copy left behind
    f.lists.RemoveMovedRecordings(r.done);
    EXPECT_EQ(f.lists.lstLastTen(), QStringList({kAll[1], kAll[2]}));
}

TEST(RecordingBackup, EachAnswerToTheOverwriteQuestion)
{
    struct Case {
        Overwrite answer;
        std::size_t questions;
        QStringList done, skipped;
        bool cancelled;
    };
    // The first and third recordings already exist in the target. Yes and No are asked twice,
    // YesToAll once for both. No still moves the second, which has no rival. Cancel comes at the
    // first file, so nothing has moved by then.
    const std::vector<Case> cases = {
        {Overwrite::Yes, 2, kAll, {}, false},
        {Overwrite::YesToAll, 1, kAll, {}, false},
        {Overwrite::No, 2, {kAll[1]}, {kAll[0], kAll[2]}, false},
        {Overwrite::Cancel, 1, {}, {}, true},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, since a move changes both folders and the names asked add
        // up.
        BackupFixture f;
        WriteAll(f.target + kAll[0], "older");
        WriteAll(f.target + kAll[2], "older");
        const Report r = recordingbackup::Run(f.source, f.target, Mode::Move, f.answer(c.answer));
        SCOPED_TRACE(static_cast<int>(c.answer));
        EXPECT_EQ(f.asked.size(), c.questions);
        EXPECT_EQ(r.done, c.done);
        EXPECT_EQ(r.skipped, c.skipped);
        EXPECT_EQ(r.cancelled, c.cancelled);
        for (const QString& name : kAll) {
            const bool moved = c.done.contains(name);
            EXPECT_EQ(QFile::exists(f.source + name), !moved) << name.toStdString();
            if (moved) {
                EXPECT_EQ(ReadAll(f.target + name), BackupFixture::content(kSizes.at(name)));
            } else if (name != kAll[1]) {
                // The second recording is left out because the target had no older file under its
                // name; after Cancel there is nothing to read there.
                EXPECT_EQ(ReadAll(f.target + name), "older") << name.toStdString();
            }
        }
    }
}

TEST(RecordingBackup, RefusesTheRecordingFolderItselfAndAMissingFolder)
{
    BackupFixture f;
    // The folder itself, the same folder by a roundabout path and one that does not exist. A
    // comparison of the plain text would miss the second, and a move onto itself could cost the
    // recordings.
    for (const QString& target :
         {f.source, f.home.root() + "/calls/../calls", f.home.root() + "/none"}) {
        const Report r =
            recordingbackup::Run(f.source, target, Mode::Move, f.answer(Overwrite::YesToAll));
        EXPECT_FALSE(r.failure.ok()) << target.toStdString();
        EXPECT_TRUE(r.done.isEmpty());
        EXPECT_EQ(f.files(f.source).size(), 4);
        EXPECT_EQ(ReadAll(f.source + kAll[1]), BackupFixture::content(70000));
    }
    // One path ends in a slash and the other does not, and they still count as the same folder.
    EXPECT_TRUE(IsSameFolder(f.source, f.home.root() + "/calls"));
}

TEST(RecordingBackup, RecordingEndingsMatchWhateverTheirCase)
{
    BackupFixture f;
    BackupFixture::put(f.source + "Z.WAV", 4);
    // The bare name "wav" has no dot before it and so is no recording, while "Z.WAV" is one.
    BackupFixture::put(f.source + "wav", 4);
    EXPECT_EQ(Recordings(f.source), QStringList({kAll[0], kAll[1], kAll[2], "Z.WAV"}));
}
