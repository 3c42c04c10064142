/*
 * Checks a phone book kept as fixed records of 128 bytes, using a real file in a temporary home.
 * LoadPhoneBook fills a table in memory that FindNames searches, while ReadEntries reads the file
 * afresh, and AddEntry changes the file but not the table. A test that adds an entry and then
 * looks up its number has to load again in between. Record and Records build file contents, Book
 * ties the temporary folder to the book under test, and the parameter tables hold the edge cases.
 */
#include "dialer/PhoneBook.h"
#include "tests/support/HomeFiles.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <random>

namespace {

// Goes through the same make and toRecord as the book's entries, so comparing with it does not
// prove the layout; the golden bytes in the first test do that. Both arguments are UTF-8.
QByteArray Record(const QByteArray& name, const QByteArray& tele)
{
    return PhoneBookEntry::make(QString::fromUtf8(name), QString::fromUtf8(tele)).toRecord();
}

// The names count from 1 but the book's indexes count from 0: index 1 of Records(3) is "Name 2"
// with the number 5552.
QByteArray Records(int count)
{
    QByteArray out;
    for (int n = 1; n <= count; ++n)
        out += Record("Name " + QByteArray::number(n), "555" + QByteArray::number(n));
    return out;
}

// home has to stand before book, because book's path is built from home.data() and members are
// initialised in the order they are declared.
struct Book {
    TempHome home;
    PhoneBook book{home.data() + "/PhoneBook.txt"};

    void write(const QByteArray& content) const { WriteAll(book.path(), content); }
    QByteArray file() const { return ReadAll(book.path()); }
    // Reads the file through ReadEntries rather than the loaded table, so it needs no
    // LoadPhoneBook and sees an edit at once. A missing file must count as a successful read of no
    // entries, or the expectation here fails.
    QStringList listed()
    {
        std::vector<PhoneBookEntry> entries;
        EXPECT_TRUE(book.ReadEntries(entries));
        QStringList out;
        for (const auto& e : entries)
            out << e.listName() + u'|' + e.listTele();
        return out;
    }
};

TEST(PhoneBook, RecordHasTheNameTheNumberAndAnEmptyFiller)
{
    // 30 bytes of name, 15 of number and 83 zero bytes make 128. "Garden Centre" has 13 bytes and
    // takes 17 blanks, "5550123" has 7 and takes 8.
    const QByteArray golden = "Garden Centre                 "
                              "5550123        " +
                              QByteArray(83, '\0');
    ASSERT_EQ(golden.size(), kPhoneBookRecordBytes);
    EXPECT_EQ(Record("Garden Centre", "5550123"), golden);
    const PhoneBookEntry back = PhoneBookEntry::fromRecord(golden);
    // The list forms keep the padding of the fields and the text forms drop it, so a comparison
    // with a bare number needs teleText.
    EXPECT_EQ(back.listName(), "Garden Centre                 ");
    EXPECT_EQ(back.listTele(), "5550123        ");
    EXPECT_EQ(back.nameText(), "Garden Centre");
    EXPECT_EQ(back.teleText(), "5550123");
    EXPECT_TRUE(back.present());
}

// width and the size of stored count UTF-8 bytes, while text counts UTF-16 units, so the two
// lengths part as soon as a character is not ASCII.
struct FieldCase {
    const char* name;
    QString text;
    int width;
    QByteArray stored;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

class PhoneBookFieldCut : public ::testing::TestWithParam<FieldCase> {};

TEST_P(PhoneBookFieldCut, CutsAtACharacterBoundaryAndFillsWithBlanks)
{
    const FieldCase& c = GetParam();
    const QByteArray field = PhoneBookField(c.text, c.width);
    EXPECT_EQ(field, c.stored);
    EXPECT_EQ(field.size(), c.width);
    // Half a character decodes to U+FFFD, so this catches a bad cut independently of the expected
    // bytes in the table.
    EXPECT_FALSE(QString::fromUtf8(field).contains(QChar::ReplacementCharacter));
}

// 花园中心 is four characters of three bytes each.
const QString kGarden = QString::fromUtf8("花园中心");

// A character that does not fit whole is dropped and blanks take its place. "a" and ten three-byte
// characters need 31 bytes for a width of 30, so nine characters stay, 1 + 27 = 28 bytes, and two
// blanks follow. Fourteen digits and a four-byte character need 18 bytes for 15, which leaves the
// digits and one blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneBookFieldCut,
    ::testing::Values(
        FieldCase{"Empty", "", 15, QByteArray(15, ' ')},
        FieldCase{"Short", "555", 15, "555            "},
        FieldCase{"Exact", "123456789012345", 15, "123456789012345"},
        FieldCase{"LongAsciiIsCut", "1234567890123456789", 15, "123456789012345"},
        FieldCase{"ThirtyOneAsciiNameCutTo30", QString(31, u'x'), 30, QByteArray(30, 'x')},
        FieldCase{"ChineseFitsWhole", kGarden, 30, kGarden.toUtf8() + QByteArray(18, ' ')},
        FieldCase{"ElevenChineseKeepTen", QString(11, QChar(0x4E2D)), 30,
                  QString(10, QChar(0x4E2D)).toUtf8()},
        FieldCase{"ChineseAfterOneByteLosesTheCutCharacter", "a" + QString(10, QChar(0x4E2D)), 30,
                  "a" + QString(9, QChar(0x4E2D)).toUtf8() + "  "},
        FieldCase{"FourByteCharacterIsNotSplit",
                  "12345678901234" + QString::fromUcs4(U"\U0001F4DE"), 15, "12345678901234 "}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(PhoneBook, ChineseNameRoundTripsThroughTheFile)
{
    Book b;
    const QString name = QString::fromUtf8("王小明花园中心");
    ASSERT_TRUE(b.book.AddEntry(name, "5550123"));
    b.book.LoadPhoneBook();
    EXPECT_EQ(b.book.phoneBook()[0].nameText(), name);
    EXPECT_EQ(b.book.FindNames("5550123"), QStringList{name});
    // Seven characters of three bytes take 21 of the 30 bytes, so nine blanks follow and the
    // listed name is 16 characters long, not 30.
    EXPECT_EQ(b.listed(), QStringList{name + QString(30 - 21, u' ') + "|5550123        "});
}

struct LoadCase {
    const char* name;
    QByteArray content;
    int present;        // present entries of the table
    QStringList listed; // the first entries of the window's lists
};

// Prints the name alone; content can be ten megabytes long.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

QByteArray Junk(qsizetype size, unsigned seed)
{
    // The standard fixes what mt19937 yields for a given seed, so a case sees the same bytes on
    // every platform and its expected count holds. Each number gives its low eight bits.
    std::mt19937 random(seed);
    QByteArray out(size, '\0');
    for (auto& c : out)
        c = static_cast<char>(random());
    return out;
}

class PhoneBookLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(PhoneBookLoad, ShowsWhatTheFileHolds)
{
    const LoadCase& c = GetParam();
    Book b;
    b.write(c.content);
    b.book.LoadPhoneBook();
    int present = 0;
    // Covers absent entries too: a missing or cut record still has both fields at full width, and
    // a zero byte does not get through to the list text.
    for (const PhoneBookEntry& e : b.book.phoneBook()) {
        present += e.present() ? 1 : 0;
        EXPECT_EQ(e.name.size(), kPhoneBookNameBytes);
        EXPECT_EQ(e.tele.size(), kPhoneBookTeleBytes);
        EXPECT_FALSE(e.listName().contains(QChar(0)));
    }
    EXPECT_EQ(present, c.present);
    // Compares just as many rows as the case spells out. An empty list therefore says nothing
    // about the rows' content, which suits the random bytes; the count below still applies to
    // them.
    EXPECT_EQ(b.listed().mid(0, c.listed.size()), c.listed);
    EXPECT_EQ(b.listed().size(), c.present);
}

// "Name 1" and 24 blanks make 30, then comes the bar, then "5551" and 11 blanks make 15.
const QString kName1 = "Name 1                        |5551           ";
const QString kName2 = "Name 2                        |5552           ";
const QString kName3 = "Name 3                        |5553           ";

// A record is absent when it is all zero or ends within its name. 5000 bytes are 39 whole records
// and 8 bytes of a fortieth name, hence 39. left(32) keeps the name and two digits, so that entry
// counts and shows "55". Ten megabytes are 81920 records, of which the table takes 300. Each
// control character turns into one U+FFFD, so the columns keep their widths of 30 and 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneBookLoad,
    ::testing::Values(
        LoadCase{"EmptyFile", "", 0, {}},
        LoadCase{"ThreeRecords", Records(3), 3, {kName1, kName2, kName3}},
        LoadCase{"AbsentRecordBetweenIsSkippedInTheLists",
                 Records(1) + QByteArray(128, '\0') + Record("Name 3", "5553"),
                 2,
                 {kName1, kName3}},
        LoadCase{"RecordCutInItsNameIsAbsent", Records(2) + "Name 3", 2, {kName1, kName2}},
        LoadCase{"RecordCutInItsNumberShowsItsPart",
                 Records(2) + Record("Name 3", "5553").left(32),
                 3,
                 {kName1, kName2, QString("Name 3").leftJustified(30) + "|55"}},
        LoadCase{"RecordsPast300AreNotRead", Records(302), 300, {kName1, kName2, kName3}},
        LoadCase{"BinaryBytes", Junk(5000, 1), 39, {}},
        // A line break or an escape sequence never reaches a list or the journal.
        LoadCase{"ControlCharactersShowAsReplacements",
                 Record("Ann\nBob\x1b[2J", "555\r0123\x7f"),
                 1,
                 {QString("Ann\uFFFDBob\uFFFD[2J").leftJustified(30) + "|555\uFFFD0123\uFFFD" +
                  QString(6, u' ')}},
        LoadCase{"TenMegabytes", Junk(10 * 1024 * 1024, 2), 300, {}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(PhoneBook, MissingFileLeavesTheTableAsItWas)
{
    Book b;
    b.write(Records(2));
    b.book.LoadPhoneBook();
    ASSERT_TRUE(QFile::remove(b.book.path()));
    // With no file to read, this load leaves the two entries in memory, so the lookup still finds
    // "Name 2" while the lists, read from the file, are empty.
    b.book.LoadPhoneBook();
    EXPECT_EQ(b.book.FindNames("5552"), QStringList{"Name 2"});
    EXPECT_TRUE(b.listed().isEmpty());
    EXPECT_FALSE(QFile::exists(b.book.path())) << "reading creates nothing";
}

TEST(PhoneBook, ShorterFileClearsEntriesOfAnEarlierLoad)
{
    Book b;
    b.write(Records(3));
    b.book.LoadPhoneBook();
    b.write(Records(1));
    b.book.LoadPhoneBook();
    // Both the lookup and the table are checked, since a load that overwrote just the first entry
    // would leave "Name 2" and "Name 3" to be found.
    EXPECT_TRUE(b.book.FindNames("5553").isEmpty());
    EXPECT_FALSE(b.book.phoneBook()[2].present());
}

struct LookupCase {
    const char* name;
    QByteArray content;
    QString caller;
    QStringList names;
};

void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class PhoneBookLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(PhoneBookLookup, MatchesTheNumberWithoutItsBlanks)
{
    const LookupCase& c = GetParam();
    Book b;
    b.write(c.content);
    b.book.LoadPhoneBook();
    // Compares the whole list, so an extra match or a changed order fails as well as a missing
    // one.
    EXPECT_EQ(b.book.FindNames(c.caller), c.names);
}

// Blanks are dropped at both ends of the stored number and name, and what is left must equal the
// caller exactly: "555012" does not answer to "5550". An empty caller matches a record whose
// number is blank but not one of zero bytes; otherwise the unused rest of the table would match
// too.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneBookLookup,
    ::testing::Values(
        LookupCase{"FiveDigitsWithTenTrailingBlanks", Record("Shop", "12345"), "12345", {"Shop"}},
        LookupCase{"LeadingBlanksToo", Record("  Shop  ", "   12345"), "12345", {"Shop"}},
        LookupCase{"NoMatch", Records(3), "5554", {}},
        LookupCase{"ExactNotPrefix", Record("Shop", "555012"), "5550", {}},
        LookupCase{"CaseSensitive", Record("Shop", "abc"), "ABC", {}},
        LookupCase{"EveryMatchInOrder",
                   Record("First", "5550123") + Records(1) + Record("Second", "5550123"),
                   "5550123",
                   {"First", "Second"}},
        LookupCase{"AbsentEntriesNeverMatchAnEmptyNumber", QByteArray(128 * 3, '\0'), "", {}},
        LookupCase{"BlankNumberMatchesAnEmptyNumber", Record("Nobody", ""), "", {"Nobody"}},
        LookupCase{"UnknownCallerIsLookedUpLikeANumber",
                   Record("Withheld", "UNKNOWN"),
                   "UNKNOWN",
                   {"Withheld"}}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(PhoneBook, AddToThreeWritesRecordFourAndReachesTheLookupAtTheNextLoad)
{
    Book b;
    b.write(Records(3));
    b.book.LoadPhoneBook();
    ASSERT_TRUE(b.book.AddEntry("Garden Centre", "5550123"));
    EXPECT_EQ(b.file(), Records(3) + Record("Garden Centre", "5550123"));
    // AddEntry wrote the file alone, so the table still holds the three entries loaded before it.
    EXPECT_TRUE(b.book.FindNames("5550123").isEmpty());
    b.book.LoadPhoneBook();
    EXPECT_EQ(b.book.FindNames("5550123"), QStringList{"Garden Centre"});
}

TEST(PhoneBook, AddCreatesAMissingFile)
{
    Book b;
    // An entry of blanks is not an absent one: its fields hold spaces rather than zero bytes, so
    // it takes a record and shows as a row.
    ASSERT_TRUE(b.book.AddEntry("", ""));
    EXPECT_EQ(b.file(), Record("", ""));
    EXPECT_EQ(b.listed(), QStringList{QString(30, u' ') + u'|' + QString(15, u' ')});
}

TEST(PhoneBook, DeleteTheSecondOfThreeLeavesTwoRecords)
{
    Book b;
    b.write(Records(3));
    // Works on the file without a load before it. Index 1 is the second record, and the third
    // moves up into its place.
    ASSERT_TRUE(b.book.DeleteEntry(1));
    EXPECT_EQ(b.file(), Records(1) + Record("Name 3", "5553"));
    // Two records are left, so 2 is the first index past the end. A refused index must leave the
    // file as it was, which the last comparison confirms.
    EXPECT_FALSE(b.book.DeleteEntry(2));
    EXPECT_FALSE(b.book.DeleteEntry(-1));
    EXPECT_EQ(b.file(), Records(1) + Record("Name 3", "5553"));
}

TEST(PhoneBook, EditsCloseGapsAndDropRecordsNobodyCanRead)
{
    Book b;
    // Record 1, a gap, then records 3 to 302 fill 302 places. Reading stops after 300 places,
    // which leaves records 301 and 302 out. Of the 299 entries read, deleting the first leaves 3
    // to 300, that is 298, and the rewritten file has neither the gap nor the two beyond the
    // limit.
    b.write(Records(1) + QByteArray(128, '\0') + Records(302).mid(128 * 2));
    ASSERT_TRUE(b.book.DeleteEntry(0));
    std::vector<PhoneBookEntry> entries;
    ASSERT_TRUE(b.book.ReadEntries(entries));
    EXPECT_EQ(entries.size(), 298u);
    EXPECT_EQ(b.file().size(), 298 * 128);
    EXPECT_EQ(entries.front().teleText(), "5553");
}

TEST(PhoneBook, The301stEntryIsRefusedAndTheBookKept)
{
    Book b;
    b.write(Records(300));
    const Result r = b.book.AddEntry("One too many", "5559999");
    EXPECT_FALSE(r);
    // The message has to name the limit, not just report a failure.
    EXPECT_TRUE(r.error().contains("300")) << r.error().toStdString();
    EXPECT_EQ(b.file(), Records(300));
}

TEST(PhoneBook, UnreadableFileIsNotReplaced)
{
    Book b;
    // A folder under the book's name exists but cannot be read as a file. Unlike a missing file,
    // this must fail, since an add that took it for an empty book would replace what is there.
    ASSERT_TRUE(QDir().mkpath(b.book.path()));
    EXPECT_FALSE(b.book.AddEntry("Name", "5550123"));
    EXPECT_FALSE(b.book.DeleteEntry(0));
    std::vector<PhoneBookEntry> entries;
    EXPECT_FALSE(b.book.ReadEntries(entries));
    b.book.LoadPhoneBook();
    EXPECT_FALSE(b.book.phoneBook()[0].present());
    EXPECT_TRUE(QFileInfo(b.book.path()).isDir());
}

} // namespace
