// The catalogue of calls through the assembled program on the fake clock: a row
// for every call whatever became of it, rows that outlast restarts, and a
// catalogue that cannot be opened, rebuilt from the recording folder.
#include "tests/support/DemoFiles.h"
#include "tests/support/ProgramFixture.h"

#include "dialer/PhoneBook.h"
#include "records/Catalogue.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// A blocked caller (hung up on); a message from a caller in the phone book; a
// call picked up on an extension after its first ring that ends before anything
// worth keeping; a dialled call that
// finds the line busy; a call nobody answers.
const QByteArray kFiveCalls = "heard folder=heard\n"
                              "1000 0 ring count=10 interval=2000\n"
                              "1500 0 callerid number=19005551234 name=\"Prize Draw\"\n"
                              "30000 0 ring count=10 interval=2000\n"
                              "30500 0 callerid number=5550188 name=\"Tom\"\n"
                              "44500 0 audio file=message.wav\n"
                              "54000 0 hangup\n"
                              "60000 0 ring count=1 interval=2000\n"
                              "60500 0 callerid number=5550199 name=\"Ann\"\n"
                              "64000 0 hangup\n"
                              "70000 0 busy after=1500\n"
                              "71000 0 dial number=5550123\n"
                              "79000 0 drop\n"
                              "90000 0 ring count=3 interval=2000\n"
                              "96000 0 hangup\n"
                              "110000 quit\n";

// Sets up what kFiveCalls relies on before the program starts: a block list that refuses the first
// caller, a phone book that knows the second, and a greeting to answer with.
struct CatalogueFixture : ProgramFixture {
    CatalogueFixture()
    {
        writeCalibratedSettings();
        WriteAll(home.data() + "/Blocked.txt", "1900*\tprize draws\n");
        // The book's name differs from the "Tom" the line sends, so a row that mixed up callerName
        // and bookName would show.
        WriteAll(home.data() + "/PhoneBook.txt",
                 PhoneBookEntry::make("Tom Jones", "5550188").toRecord());
        EXPECT_TRUE(QFile::copy(DemoFile("Greeting.wav"), home.data() + "/Greeting.wav"));
    }
    QString catalogueFile() const { return home.data() + "/Parlowin.sqlite"; }
    // Every row, oldest first, read by a connection of its own.
    std::vector<CallRow> rows() const
    {
        // Each test stops the program before coming here, so this second connection reads a
        // catalogue nobody is writing.
        Catalogue c;
        EXPECT_TRUE(c.open(catalogueFile()));
        CatalogueQuery all;
        // A row marked deleted has to be in the result too, because the last test looks for one.
        all.withDeleted = true;
        all.limit = 1000;
        std::vector<CallRow> found = c.search(all).value();
        // Sorting by id makes an index stand for a call: rows[1] is Tom's message, and rows[6] the
        // same message in a second run.
        std::sort(found.begin(), found.end(),
                  [](const CallRow& a, const CallRow& b) { return a.id < b.id; });
        return found;
    }
    QStringList rebuiltLines() const
    {
        return journal().filter("The call catalogue could not be opened");
    }
};

// The heard and deleted marks, times and files are left out, so a row still compares equal after
// its message has been played. Empty fields keep their bars: a call nobody answers gives
// "in||||||unanswered".
QString Facts(const CallRow& r)
{
    return QStringList{r.direction, r.number,    r.callerName, r.bookName,
                       r.kind,      r.recording, r.ending}
        .join(u'|');
}

} // namespace

TEST(CallCatalogue, EveryCallHasItsRowAndOnlyKeptRecordingsNameAFile)
{
    CatalogueFixture f;
    ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kFiveCalls))) << f.scenarioError.toStdString();
    ASSERT_TRUE(f.runUntilEnded());
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1) << recordings.join(u' ').toStdString();
    // Marked heard on the web pages, as their "Heard" button does.
    ASSERT_EQ(f.program->recording->lists.lstUnread(), QStringList{recordings.front()});
    // Index 0 is the one unread entry just asserted. The mark has to be made while the program is
    // still running, and comes back below as heardWhere "web".
    f.program->recording->lists.MarkHeard(0);
    f.stop();

    const std::vector<CallRow> rows = f.rows();
    QStringList facts;
    for (const CallRow& r : rows)
        facts << Facts(r);
    EXPECT_EQ(facts.join(u'\n').toStdString(), "in|19005551234|Prize Draw||||blocked\n"
                                               "in|5550188|Tom|Tom Jones|A|written|ended\n"
                                               "in|5550199|Ann||M|too short|ended\n"
                                               "out|5550123|||||busy\n"
                                               "in||||||unanswered");
    ASSERT_EQ(rows.size(), 5u);
    for (const CallRow& r : rows) {
        EXPECT_EQ(r.line, 0);
        EXPECT_EQ(r.lineKind, QStringLiteral("simulated"));
        EXPECT_FALSE(r.lineName.isEmpty());
        EXPECT_TRUE(r.started.isValid());
        EXPECT_GE(r.ended, r.started);
        EXPECT_FALSE(r.deleted.isValid());
        // Ann's row shows why this is tied to "written": its recording field says "too short", yet
        // it names no file.
        EXPECT_EQ(r.file.isEmpty(), r.recording != QStringLiteral("written"));
    }
    const CallRow& message = rows[1];
    EXPECT_EQ(message.file, recordings.front());
    // The folder is stored with its trailing separator, since joining the two fields must give the
    // full path.
    EXPECT_EQ(message.folder + message.file, f.recording(recordings.front()));
    // The message's audio begins at 44500 ms and the caller hangs up at 54000, about 9.5 s; the
    // bounds leave room on both sides.
    EXPECT_GT(message.seconds, 5.0);
    EXPECT_LT(message.seconds, 15.0);
    EXPECT_EQ(message.heardWhere, QStringLiteral("web"));
    EXPECT_TRUE(message.heard.isValid());
    EXPECT_TRUE(f.rebuiltLines().isEmpty());
}

TEST(CallCatalogue, RowsOutlastRestartsAndPlayingMarksTheMessageHeard)
{
    CatalogueFixture f;
    ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kFiveCalls)));
    ASSERT_TRUE(f.runUntilEnded());
    f.stop();
    const std::vector<CallRow> first = f.rows();
    ASSERT_EQ(first.size(), 5u);

    // A second run of the same calls, and the message played in the window.
    ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kFiveCalls)));
    // Played before the scenario runs, because its last step quits the program.
    ASSERT_TRUE(f.program->playRecording(first[1].file));
    ASSERT_TRUE(f.runUntilEnded());
    f.stop();
    // A third start without any calls shows whether starting alone adds rows, for instance for
    // recordings already in the folder.
    ASSERT_TRUE(f.start());
    f.stop();

    const std::vector<CallRow> rows = f.rows();
    ASSERT_EQ(rows.size(), 10u) << "one row per call, none added by a restart";
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(Facts(rows[i]), Facts(first[i])) << i;
    EXPECT_EQ(rows[1].heardWhere, QStringLiteral("window"));
    EXPECT_TRUE(rows[1].heard.isValid());
    // Row 6 is the second run's own message (5 + 1), which nobody played; the mark must stay with
    // the row whose file was played.
    EXPECT_FALSE(rows[6].heard.isValid());
    EXPECT_TRUE(f.rebuiltLines().isEmpty());
}

TEST(CallCatalogue, ACatalogueThatCannotBeOpenedIsKeptAsideAndRebuiltFromTheFolder)
{
    for (const char* how : {"not SQLite", "folder in its place", "locked by another program"}) {
        SCOPED_TRACE(how);
        CatalogueFixture f;
        ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kFiveCalls)));
        ASSERT_TRUE(f.runUntilEnded());
        f.stop();
        const QString recording = f.recordings().value(0);
        ASSERT_FALSE(recording.isEmpty());

        const bool locked = QByteArray(how) == "locked by another program";
        if (!locked) {
            // Removed along with the database so that no log of the old one lies beside its
            // replacement. The results go unchecked, as either file may be absent.
            QFile::remove(f.catalogueFile() + "-wal");
            QFile::remove(f.catalogueFile() + "-shm");
            ASSERT_TRUE(QFile::remove(f.catalogueFile()));
        }
        if (QByteArray(how) == "not SQLite") {
            // An SQLite database opens with a fixed header text, so a file of nothing but x is
            // rejected as no database.
            WriteAll(f.catalogueFile(), QByteArray(8192, 'x'));
        } else if (!locked) {
            // The subfolder keeps the folder from being empty, so a plain directory removal cannot
            // clear it away.
            ASSERT_TRUE(QDir().mkpath(f.catalogueFile() + "/inside"));
        }
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other program");
            // Declared outside the condition so that the query and its transaction last through
            // start() and stop(). Both objects must be gone before removeDatabase, which otherwise
            // finds the connection still in use; hence the enclosing block.
            QSqlQuery lock(other);
            if (locked) {
                other.setDatabaseName(f.catalogueFile());
                ASSERT_TRUE(other.open());
                lock = QSqlQuery(other);
                // While this transaction is open, no other connection can write to the database.
                ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
            }
            ASSERT_TRUE(f.start());
            f.stop();
        }
        QSqlDatabase::removeDatabase("other program");
        // With the lock gone, a second start must open the rebuilt catalogue normally; another
        // failure would add a second journal line and a second file aside.
        ASSERT_TRUE(f.start());
        f.stop();

        const QStringList rebuilt = f.rebuiltLines();
        ASSERT_EQ(rebuilt.size(), 1) << "said once";
        // The suffix starts with the year on the fake clock.
        EXPECT_TRUE(rebuilt.front().contains("Parlowin.sqlite.corrupt-2001"))
            << rebuilt.front().toStdString();
        // The file kept aside, with its log when it had one.
        const QStringList aside =
            QDir(f.home.data())
                .entryList({"Parlowin.sqlite.corrupt-*"}, QDir::Files | QDir::Dirs)
                .filter(QRegularExpression("\\d$"));
        // Only names ending in a digit are counted, which leaves out a companion ending in -wal or
        // -shm. Folders are listed as well, for the case where one stood in the catalogue's place.
        EXPECT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
        const std::vector<CallRow> rows = f.rows();
        // One row of five returns, because the calls without a recording left nothing in the
        // folder to rebuild from.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].file, recording);
        EXPECT_EQ(rows[0].kind, QStringLiteral("A"));
        EXPECT_EQ(rows[0].number, QStringLiteral("5550188"));
        // "found" tells a row rebuilt from the folder from one made during its call, which says
        // "written".
        EXPECT_EQ(rows[0].recording, QStringLiteral("found"));
        EXPECT_GT(rows[0].seconds, 5.0);
    }
}

TEST(CallCatalogue, ARecordingDeletedWhileTheProgramWasAwayIsMarkedDeleted)
{
    CatalogueFixture f;
    ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kFiveCalls)));
    ASSERT_TRUE(f.runUntilEnded());
    f.stop();
    const QString recording = f.recordings().value(0);
    ASSERT_TRUE(QFile::remove(f.recording(recording)));
    // Puts a minute of the fake clock between the stop and the next start.
    f.clock.advance(60000);
    ASSERT_TRUE(f.start());
    f.stop();
    const std::vector<CallRow> rows = f.rows();
    // The row stays and keeps its file name; only the deleted time is added.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].file, recording);
    EXPECT_TRUE(rows[1].deleted.isValid());
}
