/*
 * Checks the call catalogue, an SQLite file of call rows, against real files on disk. The first
 * half adds rows through Catalogue and reads them back by id, file name and search, also after a
 * reopen, from a second connection and after a migration. The second half damages or locks the
 * file and expects OpenOrSetAside() to keep it under another name and begin a new one, then has
 * FollowRecordingFolder() bring the rows into line with the recordings in a folder. Row times
 * count from one fixed noon, which makes orders, time ranges and set-aside names predictable.
 */
#include "records/Catalogue.h"
#include "records/CatalogueSchema.h"
#include "records/CatalogueStartup.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Passed as the current time too, which is why the set-aside names below end in 20260314-120000.
const QDateTime kNoon(QDate(2026, 3, 14), QTime(12, 0, 0));

CallRow Call(int minute, const QString& number, const QString& kind = QStringLiteral("M"))
{
    CallRow r;
    r.line = minute % 4;
    r.lineKind = QStringLiteral("simulated");
    r.lineName = QStringLiteral("Simulated voice line %1").arg(r.line);
    r.direction = kind == u'O' ? QStringLiteral("out") : QStringLiteral("in");
    r.kind = kind;
    r.started = kNoon.addSecs(60 * minute);
    r.ended = r.started.addSecs(30);
    r.number = number;
    // One kind letter, 19 characters of time, a "~", the number and ".wav": RowFromName() cuts the
    // name at these fixed positions, so the two must change together.
    r.file = kind + r.started.toString(QStringLiteral("yyyy-MM-dd~HH-mm-ss")) + u'~' + number +
             QStringLiteral(".wav");
    r.folder = QStringLiteral("/rec/");
    r.recording = QStringLiteral("written");
    r.seconds = 30;
    r.ending = QStringLiteral("ended");
    return r;
}

// Asks over a connection of its own, so the answer comes from the file and not from a Catalogue
// object. It returns the first column of the first row, or an empty string if there is none.
QString Pragma(const QString& path, const QString& pragma)
{
    // Declared outside the block so that the value outlives the query and the connection. Both
    // must be destroyed before removeDatabase(), which otherwise finds the connection still in
    // use.
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "probe");
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA ") + pragma));
        if (q.next())
            v = q.value(0);
    }
    QSqlDatabase::removeDatabase("probe");
    return v.toString();
}

TEST(Catalogue, ANewFileHasTheCurrentTablesInWriteAheadMode)
{
    TempHome home;
    const QString path = home.root() + QStringLiteral("/Parlowin.sqlite");
    {
        Catalogue c;
        ASSERT_TRUE(c.open(path));
        const ResultOr<int> version = c.schemaVersion();
        ASSERT_TRUE(version);
        EXPECT_EQ(version.value(), catalogueschema::CurrentVersion());
        EXPECT_EQ(c.count().value(), 0);
    }
    EXPECT_EQ(Pragma(path, "journal_mode"), "wal");
    EXPECT_EQ(Pragma(path, "user_version").toInt(), catalogueschema::CurrentVersion());
}

TEST(Catalogue, ARowKeepsEveryFactAcrossAReopen)
{
    TempHome home;
    const QString path = home.root() + QStringLiteral("/Parlowin.sqlite");
    CallRow row = Call(1, QStringLiteral("5550188"), QStringLiteral("A"));
    row.callerName = QStringLiteral("Tom");
    row.bookName = QStringLiteral("Tom Jones");
    row.housePhone = QStringLiteral("kitchen");
    qint64 id = 0;
    {
        // The first catalogue goes out of scope before the second opens, so every value compared
        // below has been read back from the file. Heard and kept are set after the insert, which
        // covers the updates as well.
        Catalogue c;
        ASSERT_TRUE(c.open(path));
        const ResultOr<qint64> added = c.addCall(row);
        ASSERT_TRUE(added) << added.error().toStdString();
        id = added.value();
        ASSERT_TRUE(c.markHeard(id, kNoon.addSecs(3600), QStringLiteral("web")));
        ASSERT_TRUE(c.markKept(id, true));
    }
    Catalogue c;
    ASSERT_TRUE(c.open(path));
    const ResultOr<CallRow> back = c.call(id);
    ASSERT_TRUE(back);
    const CallRow& r = back.value();
    EXPECT_EQ(r.line, row.line);
    EXPECT_EQ(r.lineKind, row.lineKind);
    EXPECT_EQ(r.lineName, row.lineName);
    EXPECT_EQ(r.direction, QStringLiteral("in"));
    EXPECT_EQ(r.kind, QStringLiteral("A"));
    EXPECT_EQ(r.started, row.started);
    EXPECT_EQ(r.ended, row.ended);
    EXPECT_EQ(r.number, row.number);
    EXPECT_EQ(r.callerName, QStringLiteral("Tom"));
    EXPECT_EQ(r.bookName, QStringLiteral("Tom Jones"));
    EXPECT_EQ(r.housePhone, QStringLiteral("kitchen"));
    EXPECT_EQ(r.file, row.file);
    EXPECT_EQ(r.folder, row.folder);
    EXPECT_EQ(r.recording, QStringLiteral("written"));
    EXPECT_DOUBLE_EQ(r.seconds, 30);
    EXPECT_EQ(r.heard, kNoon.addSecs(3600));
    EXPECT_EQ(r.heardWhere, QStringLiteral("web"));
    EXPECT_TRUE(r.kept);
    EXPECT_FALSE(r.deleted.isValid());
    EXPECT_EQ(r.ending, QStringLiteral("ended"));

    // Marking as deleted only records a time: the row is still there and findFile() still returns
    // it.
    ASSERT_TRUE(c.markDeleted(id, kNoon.addDays(1)));
    const ResultOr<std::optional<CallRow>> found = c.findFile(row.file);
    ASSERT_TRUE(found);
    ASSERT_TRUE(found.value().has_value());
    EXPECT_EQ(found.value()->deleted, kNoon.addDays(1));
    // An unknown file name is a successful lookup with no row, not an error.
    EXPECT_FALSE(c.findFile(QStringLiteral("M2000-01-01~00-00-00.wav")).value().has_value());
}

TEST(Catalogue, SearchNarrowsByTextKindLineAndTimeNewestFirst)
{
    TempHome home;
    Catalogue c;
    ASSERT_TRUE(c.open(home.root() + QStringLiteral("/Parlowin.sqlite")));
    // minute, number, kind; line is minute % 4.
    const std::vector<CallRow> rows{
        Call(0, "5550100", "M"), Call(1, "5550101", "A"), Call(2, "5550102", "O"),
        Call(3, "4440103", "A"), Call(4, "5550104", "M"), Call(5, "50%_05", "A"),
    };
    for (const CallRow& r : rows)
        ASSERT_TRUE(c.addCall(r));
    // SQLite's own LIKE folds only ASCII letters, so finding this name by "ó BRIAIN" needs case
    // folding done some other way.
    CallRow named = Call(6, "7770106", "M");
    named.callerName = QStringLiteral("Siobhán Ó Briain");
    ASSERT_TRUE(c.addCall(named));
    // Joins the numbers in the order found, so one string comparison checks both which rows came
    // back and their order.
    const auto numbers = [&c](const CatalogueQuery& q) {
        QStringList out;
        const std::vector<CallRow> found = c.search(q).value();
        for (const CallRow& r : found)
            out << r.number;
        return out.join(u' ');
    };
    struct Case {
        const char* what;
        CatalogueQuery query;
        const char* expected;
    };
    CatalogueQuery text;
    text.text = QStringLiteral("555");
    CatalogueQuery kindA;
    kindA.kind = QStringLiteral("A");
    CatalogueQuery line0;
    line0.line = 0;
    CatalogueQuery range;
    // The start is included and the end is not: from 12:01 to 12:03 gives the calls of minutes 1
    // and 2, while the one at 12:03 exactly is left out.
    range.from = kNoon.addSecs(60);
    range.to = kNoon.addSecs(180);
    CatalogueQuery wildcard; // the LIKE characters are literal
    // Read as wildcards, these two characters would match any text that is not empty; only one
    // number contains them literally.
    wildcard.text = QStringLiteral("%_");
    CatalogueQuery name; // case-folded, beyond ASCII too
    name.text = QStringLiteral("ó BRIAIN");
    // Newest first, the rows begin 7770106, 50%_05, 5550104. Skipping one and taking two gives the
    // last two of these.
    CatalogueQuery page;
    page.limit = 2;
    page.offset = 1;
    const std::vector<Case> cases{
        {"text", text, "5550104 5550102 5550101 5550100"},
        {"kind", kindA, "50%_05 4440103 5550101"},
        {"line", line0, "5550104 5550100"},
        {"range", range, "5550102 5550101"},
        {"wildcard", wildcard, "50%_05"},
        {"name", name, "7770106"},
        {"page", page, "50%_05 5550104"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(numbers(k.query), QString::fromUtf8(k.expected)) << k.what;

    // The newest match is 5550104. Once marked as deleted it drops out of the plain search and
    // comes back only when withDeleted is set.
    ASSERT_TRUE(c.markDeleted(c.search(text).value().front().id, kNoon));
    EXPECT_EQ(numbers(text), "5550102 5550101 5550100");
    text.withDeleted = true;
    EXPECT_EQ(numbers(text), "5550104 5550102 5550101 5550100");
}

TEST(Catalogue, TwoConnectionsToOneFileSeeEachOthersRows)
{
    TempHome home;
    const QString path = home.root() + QStringLiteral("/Parlowin.sqlite");
    Catalogue a, b;
    ASSERT_TRUE(a.open(path));
    ASSERT_TRUE(b.open(path));
    // Neither add is inside begin() and commit(), and each connection must count the row the other
    // one wrote, not only its own.
    ASSERT_TRUE(a.addCall(Call(1, "1")));
    ASSERT_TRUE(b.addCall(Call(2, "2")));
    EXPECT_EQ(a.count().value(), 2);
    EXPECT_EQ(b.count().value(), 2);
}

TEST(Catalogue, AnOlderFileIsMigratedAndKeepsItsRows)
{
    TempHome home;
    const QString path = home.root() + QStringLiteral("/Parlowin.sqlite");
    {
        // The first version's tables, as a first release wrote them.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // front() is the first migration alone, so the file gets the tables of version 1 and
        // nothing later.
        for (const QString& sql : catalogueschema::Migrations().front())
            ASSERT_TRUE(q.exec(sql));
        // This number tells which tables a file has, so it must agree with the statements just
        // run; open() then has to bring it up to CurrentVersion().
        ASSERT_TRUE(q.exec("PRAGMA user_version=1"));
        ASSERT_TRUE(q.exec("INSERT INTO calls (number, file) VALUES ('5550188', 'x.wav')"));
    }
    QSqlDatabase::removeDatabase("old");
    Catalogue c;
    ASSERT_TRUE(c.open(path));
    EXPECT_EQ(c.schemaVersion().value(), catalogueschema::CurrentVersion());
    EXPECT_EQ(c.findFile("x.wav").value()->number, "5550188");
    CatalogueQuery byNumber;
    // Only the end of the number, so the old row is found by a part of it and not by an exact
    // match.
    byNumber.text = QStringLiteral("50188");
    EXPECT_EQ(c.search(byNumber).value().size(), 1u) << "the old row is searched too";
}

// ---- start-up: files that cannot serve, and the recording folder ----

void MakeCatalogueWithRows(const QString& path, int rows)
{
    Catalogue c;
    ASSERT_TRUE(c.open(path));
    // One transaction around all the inserts spares a commit for each row, which matters with 2000
    // of them.
    ASSERT_TRUE(c.begin());
    for (int i = 0; i < rows; ++i)
        ASSERT_TRUE(c.addCall(Call(i, QString::number(5550000 + i))));
    ASSERT_TRUE(c.commit());
}

// Writes into the file the way a disk or another program might damage it.
void Damage(const QString& path, const QString& how)
{
    // Leaves a directory where the database should be. Removing the file first does nothing if
    // there is none yet.
    if (how == "folder") {
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkpath(path));
        return;
    }
    if (how == "not SQLite") {
        WriteAll(path, "Parlowin call list\nM2026-03-14~12-00-00.wav\n");
        return;
    }
    // The other kinds of damage start from a valid catalogue with enough rows to fill many pages.
    MakeCatalogueWithRows(path, 2000);
    // Fold the log into the file so the damage reaches the rows.
    ASSERT_EQ(Pragma(path, "wal_checkpoint(TRUNCATE)"), "0");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Half the size plus 100 bytes ends the file in the middle of a page.
    if (how == "truncated") {
        ASSERT_TRUE(f.resize(f.size() / 2 + 100));
    } else if (how == "header") {
        // Opening for reading and writing keeps the contents and starts at byte 0, so this
        // overwrites the signature by which SQLite knows its files.
        f.write(QByteArray(32, '\xA5'));
    } else if (how == "pages") {
        // The header stays intact and the damage lies further in: 400 bytes at 4196, the next at
        // 12388 and so on, every 8192 bytes. Each write ends 500 bytes past its step, so the
        // margin of 512 keeps it from making the file longer.
        for (qint64 at = 4096; at + 512 < f.size(); at += 8192) {
            f.seek(at + 100);
            f.write(QByteArray(400, '\x5A'));
        }
    }
}

// Directories are listed too, because a folder found in the database's place is kept aside as a
// folder.
QStringList Aside(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("Parlowin.sqlite.corrupt-*")},
                                  QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

TEST(CatalogueStartup, AFileThatCannotServeIsKeptAsideAndANewOneBegun)
{
    // Each kind of damage gets its own home, so a file set aside in one round cannot be counted in
    // the next.
    for (const QString how : {"folder", "not SQLite", "truncated", "header", "pages"}) {
        SCOPED_TRACE(how.toStdString());
        TempHome home;
        const QString path = home.root() + QStringLiteral("/Parlowin.sqlite");
        Damage(path, how);
        Catalogue c;
        const ResultOr<CatalogueOpening> opened = OpenOrSetAside(c, path, kNoon);
        ASSERT_TRUE(opened) << opened.error().toStdString();
        EXPECT_EQ(opened.value().keptAside,
                  QStringLiteral("Parlowin.sqlite.corrupt-20260314-120000"));
        EXPECT_FALSE(opened.value().why.isEmpty());
        // Exactly one name may match; a further file sharing this prefix would fail the
        // comparison.
        EXPECT_EQ(Aside(home.root()), QStringList{opened.value().keptAside});
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(c.count().value(), 0);
        // The new catalogue must take rows at once, not merely open.
        ASSERT_TRUE(c.addCall(Call(1, "5550188")));
    }
}

TEST(CatalogueStartup, AFileLockedByAnotherProgramIsKeptAside)
{
    TempHome home;
    const QString path = home.root() + QStringLiteral("/Parlowin.sqlite");
    MakeCatalogueWithRows(path, 3);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        // In write-ahead mode this keeps other connections from writing but not from reading, so
        // the file is whole and readable and yet cannot serve. The lock is held until after the
        // count below.
        ASSERT_TRUE(q.exec("BEGIN EXCLUSIVE"));
        Catalogue c;
        const ResultOr<CatalogueOpening> opened = OpenOrSetAside(c, path, kNoon);
        ASSERT_TRUE(opened) << opened.error().toStdString();
        EXPECT_EQ(opened.value().keptAside,
                  QStringLiteral("Parlowin.sqlite.corrupt-20260314-120000"));
        EXPECT_EQ(c.count().value(), 0);
        ASSERT_TRUE(q.exec("ROLLBACK"));
    }
    // The query and the connection went out of scope with the block above, as removeDatabase()
    // requires.
    QSqlDatabase::removeDatabase("other");
}

// The counterpart of the damage tests: a good file keeps its rows and nothing appears beside it.
TEST(CatalogueStartup, AWholeFileOpensAsItIs)
{
    TempHome home;
    const QString path = home.root() + QStringLiteral("/Parlowin.sqlite");
    MakeCatalogueWithRows(path, 3);
    Catalogue c;
    const ResultOr<CatalogueOpening> opened = OpenOrSetAside(c, path, kNoon);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened.value().keptAside.isEmpty());
    EXPECT_EQ(c.count().value(), 3);
    EXPECT_TRUE(Aside(home.root()).isEmpty());
}

TEST(CatalogueStartup, AFolderThatTakesNoFileIsAFailureAndNothingIsKeptAside)
{
    TempHome home;
    // The parent folder does not exist and must not be created, so no new file can be begun
    // either; the call reports an error and leaves the catalogue closed.
    const QString path = home.root() + QStringLiteral("/missing/Parlowin.sqlite");
    Catalogue c;
    const ResultOr<CatalogueOpening> opened = OpenOrSetAside(c, path, kNoon);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(opened.error().isEmpty());
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The file's own name gives the row; the length stands for the wave header's.
std::optional<CallRow> RowFromName(const QString& name, const QString&)
{
    // 21 is the length up to and including the second "~": one letter, 19 characters of time and
    // the "~". No row means the file is not a recording, as for notes.txt below.
    if (!name.endsWith(QStringLiteral(".wav")) || name.size() < 21)
        return std::nullopt;
    CallRow r;
    r.kind = name.left(1);
    r.started = QDateTime::fromString(name.mid(1, 19), QStringLiteral("yyyy-MM-dd~HH-mm-ss"));
    // For M2026-03-14~12-01-00~5550001.wav, mid(21) is "5550001.wav", and dropping the last four
    // characters leaves the number.
    r.number = name.mid(21).chopped(4);
    r.recording = QStringLiteral("found");
    // Differs from the 30 seconds of Call(), so a length of 7 in a row shows that it came from
    // here.
    r.seconds = 7;
    return r;
}

TEST(CatalogueStartup, TheRowsFollowTheRecordingFolder)
{
    TempHome home;
    const QString folder = home.root() + QStringLiteral("/rec/");
    ASSERT_TRUE(QDir().mkpath(folder));
    Catalogue c;
    ASSERT_TRUE(c.open(home.root() + QStringLiteral("/Parlowin.sqlite")));
    // 2 000 recordings on disk; the catalogue knows the first 1 500 of them
    // plus 20 whose files are gone, and one still being written when it stopped.
    ASSERT_TRUE(c.begin());
    // One call a minute keeps all start times and file names distinct. Files exist for all 2000,
    // rows only for the first 1500.
    for (int i = 0; i < 2000; ++i) {
        CallRow r = Call(i, QString::number(5550000 + i), i % 3 == 0 ? "A" : "M");
        r.folder = folder;
        WriteAll(folder + r.file, "RIFF");
        if (i < 1500) {
            ASSERT_TRUE(c.addCall(r));
        }
    }
    for (int i = 0; i < 20; ++i) {
        // Minutes from 3000 on lie beyond the loop above, so none of these rows can name a file
        // that exists.
        CallRow gone = Call(3000 + i, QStringLiteral("1"));
        gone.folder = folder;
        ASSERT_TRUE(c.addCall(gone));
    }
    // The file is there, but the row still says "recording" with a length of 0, as if the program
    // had ended during the call.
    CallRow writing = Call(5000, QStringLiteral("2"));
    writing.folder = folder;
    writing.recording = QStringLiteral("recording");
    writing.seconds = 0;
    WriteAll(folder + writing.file, "RIFF");
    const qint64 writingId = c.addCall(writing).value();
    ASSERT_TRUE(c.commit());
    WriteAll(folder + QStringLiteral("notes.txt"), "not a recording");

    const ResultOr<FolderCheck> check = FollowRecordingFolder(c, folder, kNoon, RowFromName);
    ASSERT_TRUE(check) << check.error().toStdString();
    // 2000 files less the 1500 already known; notes.txt must not be counted.
    EXPECT_EQ(check.value().added, 500);
    EXPECT_EQ(check.value().vanished, 20);
    EXPECT_EQ(check.value().completed, 1);
    // 1500 known, 20 vanished, 1 completed and 500 added: rows whose file is gone stay in the
    // table.
    EXPECT_EQ(c.count().value(), 2021);
    EXPECT_EQ(c.call(writingId).value().recording, QStringLiteral("written"));
    EXPECT_DOUBLE_EQ(c.call(writingId).value().seconds, 7);

    // 1999 leaves 1 when divided by 3, so the loop made this call with kind "M", the default here,
    // and the file names agree.
    const std::optional<CallRow> added = c.findFile(Call(1999, "5551999").file).value();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->kind, QStringLiteral("M"));
    EXPECT_EQ(added->number, QStringLiteral("5551999"));
    EXPECT_EQ(added->started, Call(1999, "").started);
    EXPECT_EQ(added->folder, folder);
    EXPECT_EQ(added->recording, QStringLiteral("found"));

    // Every file has exactly one live row, and no live row lacks its file.
    CatalogueQuery all;
    // Leaves out the 20 vanished rows, so the 2000 files and the completed one remain. The limit
    // is set well above that so it cannot cut the result short.
    all.recordingsOnly = true;
    all.limit = 10000;
    const std::vector<CallRow> live = c.search(all).value();
    EXPECT_EQ(live.size(), 2001u);
    for (const CallRow& r : live) {
        EXPECT_TRUE(QFileInfo::exists(r.folder + r.file)) << r.file.toStdString();
    }

    // A second start finds nothing to do.
    const ResultOr<FolderCheck> again = FollowRecordingFolder(c, folder, kNoon, RowFromName);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value().added + again.value().vanished + again.value().completed, 0);
}

} // namespace
