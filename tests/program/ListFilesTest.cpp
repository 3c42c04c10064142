// The block list, the allow list and the phone book edited by hand while the
// program runs, and list files full of lines the program cannot take: nothing a
// person wrote is lost to a change made from a window, and the journal says what
// was skipped in one short line a file.
#include "dialer/PhoneBook.h"
#include "tests/support/ProgramFixture.h"

#include <QFile>
#include <QSaveFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray Record(const char* name, const char* tele)
{
    return PhoneBookEntry::make(QString::fromUtf8(name), QString::fromUtf8(tele)).toRecord();
}

// Many lines, as another program would write them.
QByteArray HandWrittenNumbers(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "555" + QByteArray::number(100000 + i) + "\tby hand\n";
    return out;
}

// How an editor saves: most write a new file and rename it over the old one,
// some write the old file in place.
void ReplaceByRename(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
    ASSERT_TRUE(file.commit());
}

void WriteInPlace(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(content), content.size());
    ASSERT_TRUE(file.resize(content.size()));
}

struct OutsideEdit {
    const char* name;
    const char* file;
    QByteArray before;  // at start-up
    QByteArray outside; // written by hand while the program runs
    bool byRename;
    // Made from a window; `byHand` writes `outside` at the moment it would come.
    std::function<void(Program&, const std::function<void()>& byHand)> change;
    QList<QByteArray> kept; // in the file afterwards
    QList<QByteArray> gone; // no longer in it
};

void PrintTo(const OutsideEdit& c, std::ostream* os)
{
    *os << c.name;
}

class ListEditedOnDisk : public testing::TestWithParam<OutsideEdit> {};

} // namespace

TEST_P(ListEditedOnDisk, AChangeFromTheProgramKeepsWhatWasWrittenByHand)
{
    const OutsideEdit& c = GetParam();
    ProgramFixture f;
    f.writeCalibratedSettings();
    const QString path = f.home.data() + u'/' + QLatin1String(c.file);
    WriteAll(path, c.before);
    ASSERT_TRUE(f.start());
    c.change(*f.program, [&] {
        if (c.byRename)
            ReplaceByRename(path, c.outside);
        else
            WriteInPlace(path, c.outside);
    });
    const QByteArray after = ReadAll(path);
    for (const QByteArray& line : c.kept)
        EXPECT_TRUE(after.contains(line)) << "lost: " << line.toStdString();
    for (const QByteArray& line : c.gone)
        EXPECT_FALSE(after.contains(line)) << "still there: " << line.toStdString();
    // The phone book is shown by its window again after each change.
    if (QLatin1String(c.file) != QLatin1String("PhoneBook.txt")) {
        const QString told =
            QStringLiteral("Changed outside Parlowin, so read again before the change: ") +
            QLatin1String(c.file);
        EXPECT_EQ(f.journal().filter(told).size(), 1) << f.journal().join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ListFiles, ListEditedOnDisk,
    testing::Values(
        // A Block from the web page, the pop-up or the main window.
        OutsideEdit{"BlockAfterAHundredThousandLinesByHand",
                    "Blocked.txt",
                    "1900*\tprize draws\n",
                    "1900*\tprize draws\n" + HandWrittenNumbers(100000),
                    true,
                    [](Program& p, const auto& byHand) {
                        byHand();
                        p.core.hooks.BlockCaller(QStringLiteral("5550123"));
                    },
                    {"1900*\tprize draws\n", "555100000\tby hand\n", "555199999\tby hand\n",
                     "5550123\tblocked from Parlowin on"},
                    {}},
        // The blocked-callers window deletes the entry it shows, not the one that
        // now stands in its place.
        OutsideEdit{"DeleteInTheWindowAfterALineWasAddedAboveIt",
                    "Blocked.txt",
                    "1900*\tprize draws\n5551234\n",
                    "0800*\tadded by hand\n1900*\tprize draws\n5551234\n",
                    false,
                    [](Program& p, const auto& byHand) {
                        byHand();
                        ASSERT_TRUE(p.callerLists.Remove(CallerLists::List::Blocked, 0));
                    },
                    {"0800*\tadded by hand\n", "5551234\n"},
                    {"1900*"}},
        // Edited in place to the same size at once: the file's times may not have
        // moved on.
        OutsideEdit{"AllowAfterAnEditOfTheSameSize",
                    "Allowed.txt",
                    "5550001\tthe school\n",
                    "5550002\tthe school\n",
                    false,
                    [](Program& p, const auto& byHand) {
                        byHand();
                        ASSERT_TRUE(p.callerLists.Add(CallerLists::List::Allowed,
                                                      {QStringLiteral("5550100"), {}}));
                    },
                    {"5550002\tthe school\n", "5550100\n"},
                    {"5550001"}},
        OutsideEdit{"PhoneBookDeleteAfterARecordWasAddedAboveIt",
                    "PhoneBook.txt",
                    Record("Garden Centre", "5550123") + Record("Surgery", "5550188"),
                    Record("By Hand", "5550999") + Record("Garden Centre", "5550123") +
                        Record("Surgery", "5550188"),
                    true,
                    [](Program& p, const auto& byHand) {
                        p.dialOut.Open();
                        byHand();
                        p.dialOut.DeleteEntry(0);
                    },
                    {Record("By Hand", "5550999"), Record("Surgery", "5550188")},
                    {"Garden Centre"}},
        OutsideEdit{"PhoneBookAddAfterAnEditByHand",
                    "PhoneBook.txt",
                    Record("Garden Centre", "5550123"),
                    Record("By Hand", "5550999"),
                    true,
                    [](Program& p, const auto& byHand) {
                        p.dialOut.Open();
                        byHand();
                        ASSERT_TRUE(p.dialOut.AddEntry(QStringLiteral("Surgery"),
                                                       QStringLiteral("5550188")));
                    },
                    {Record("By Hand", "5550999") + Record("Surgery", "5550188")},
                    {"Garden Centre"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListFiles, AListFileOfJunkTakesOneShortJournalLine)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    QByteArray junk;
    for (int i = 0; i < 100000; ++i)
        junk += "bad\x07name " + QByteArray::number(i) + "\n";
    WriteAll(f.home.data() + "/Blocked.txt", junk + "5550123\n");
    ASSERT_TRUE(f.start());
    ASSERT_EQ(f.program->callerLists.entries(CallerLists::List::Blocked).size(), 1u);

    const QStringList said = f.journal().filter("Blocked.txt");
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').left(2000).toStdString();
    EXPECT_LT(said.front().size(), 120) << said.front().left(2000).toStdString();
    EXPECT_TRUE(said.front().contains("100000")) << said.front().toStdString();
    EXPECT_TRUE(said.front().contains("1, 2, 3, 4, 5")) << said.front().toStdString();
}

TEST(ListFiles, RingRulesThatAreJunkTakeOneJournalLineAndNothingOnStandardError)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    QByteArray junk;
    for (int i = 0; i < 5000; ++i)
        junk += "not a rule " + QByteArray::number(i) + "\r\n";
    WriteAll(f.home.data() + "/Rings.txt", "3,08:30:00-17:45:00,2\r\n" + junk);
    testing::internal::CaptureStderr();
    const bool started = f.start();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(started) << err.toStdString();
    EXPECT_FALSE(err.contains("Rings.txt")) << err.left(2000).toStdString();
    EXPECT_EQ(f.program->ringRules.ringRules()[0].rings, 3);

    const QStringList said = f.journal().filter("Rings.txt");
    ASSERT_EQ(said.size(), 1) << said.join(u'\n').left(2000).toStdString();
    EXPECT_LT(said.front().size(), 120) << said.front().toStdString();
    EXPECT_TRUE(said.front().contains("5000 (lines 2, 3, 4, 5, 6, ...)"))
        << said.front().toStdString();
}

TEST(ListFiles, TheProgramsOwnChangesAreNoEditOnDisk)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    ASSERT_TRUE(f.start());
    f.program->core.hooks.BlockCaller(QStringLiteral("5550123"));
    f.program->core.hooks.BlockCaller(QStringLiteral("5550188"));
    ASSERT_TRUE(f.program->callerLists.Remove(CallerLists::List::Blocked, 0));
    EXPECT_TRUE(f.journal().filter("Changed outside Parlowin").isEmpty())
        << f.journal().join(u'\n').toStdString();
    const QByteArray written = ReadAll(f.home.data() + "/Blocked.txt");
    EXPECT_TRUE(written.startsWith("5550188\t")) << written.toStdString();
    EXPECT_EQ(written.count('\n'), 1);
}
