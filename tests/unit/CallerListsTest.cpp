// Block and allow lists: how a pattern reads a caller, the files as people and
// spreadsheets write them, and which list wins.
#include "rules/CallerLists.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

using Absence = CallerIdentity::Absence;

// The name defaults to the placeholder "UNKNOWN", so a caller built from a number alone can be
// matched by its number but never by a name.
CallerIdentity Number(const char* number, const char* name = "UNKNOWN")
{
    return {QString::fromUtf8(number), QString::fromUtf8(name), Absence::None};
}

// Both texts are the placeholder here. The reason is then the only thing that lets a pattern tell
// a withheld number from one out of area.
CallerIdentity Without(Absence why)
{
    return {QStringLiteral("UNKNOWN"), QStringLiteral("UNKNOWN"), why};
}

} // namespace

// Each row pairs one pattern with one caller. Digit patterns must cover the whole number, so
// "5551234" refuses 55512345 and 555123 alike; "*" takes any rest, even an empty one, and "?"
// exactly one digit. Words such as "withheld" match on the reason for a missing number, and other
// text is compared with the whole name, ignoring case.
TEST(CallerPatterns, ATableOfPatternsAndCallers)
{
    struct Case {
        const char* pattern;
        CallerIdentity caller;
        bool matches;
    };
    const Case cases[] = {
        {"5551234", Number("5551234"), true},
        {"555-1234", Number("555 1234"), true}, // blanks and dashes on either side
        {"5551234", Number("55512345"), false},
        {"5551234", Number("555123"), false},
        {"1900*", Number("19005551234"), true},
        {"1900*", Number("1900"), true},
        {"1900*", Number("2190055"), false},
        {"555??34", Number("5551234"), true},
        {"555??34", Number("555A234"), false}, // "?" is a digit
        {"555??34", Number("55512345"), false},
        {"*", Number("123"), true},
        {"*", Number("UNKNOWN"), false}, // no number is not any number
        {"withheld", Without(Absence::Withheld), true},
        {"Private", Without(Absence::Withheld), true},
        {"withheld", Without(Absence::OutOfArea), false},
        {"out of area", Without(Absence::OutOfArea), true},
        {"OUT  OF AREA", Without(Absence::OutOfArea), true},
        {"out of area", Number("5551234"), false},
        {"Cheap Holidays", Number("5550000", "CHEAP HOLIDAYS"), true},
        {"cheap*", Number("5550000", "Cheap Holidays Ltd"), true},
        {"cheap", Number("5550000", "Cheap Holidays"), false},
        {"[Sales] Ltd", Number("5550000", "[sales] ltd"), true}, // brackets are letters
        {"a\\b", Number("5550000", "A\\B"), true},
        {"UNKNOWN", Number("UNKNOWN"), false}, // the placeholder is no name
        {"", Number("5551234"), false},
        // An exact entry is the caller number between the quotes, nothing else.
        {"number \"alice\"", Number("alice"), true},
        {"number \"alice\"", Number("5550000", "Alice"), false},
        {"number \"alice\"", Number("Alice"), false},
        {"NUMBER\"*\"", Number("*"), true},
        {"number \"*\"", Number("123"), false},
        {"number \"555-1234\"", Number("5551234"), false},
        {"number \"a\"b\"", Number("a\"b"), true},
        {"number \"UNKNOWN\"", Without(Absence::Withheld), false},
        {"number \"\"", Number(""), false},
        // What an exact entry is not: a name in quotes stays a name.
        {"\"alice\"", Number("5550000", "\"Alice\""), true},
    };
    // EXPECT keeps the loop going after a failure, so one run shows every row that is wrong; the
    // message names the pattern and the caller because all rows share this line.
    for (const Case& c : cases)
        EXPECT_EQ(PatternMatches(QString::fromUtf8(c.pattern), c.caller), c.matches)
            << c.pattern << " / " << c.caller.number.toStdString() << " "
            << c.caller.name.toStdString();
}

// Block adds what matches the caller it was given and no other; a number
// stays as a person would write it.
TEST(CallerPatterns, TheExactPatternOfACallerMatchesThatCallerOnly)
{
    // The two others are near misses that a looser pattern would catch as well.
    struct Case {
        const char* number;
        const char* pattern;
        CallerIdentity others[2];
    };
    // A plain number comes back as typed, blanks and "+" included. Text that would be read as a
    // name, a wildcard or a reason is put into the number "..." form: left bare, "1900*" would
    // also match 19001, and "withheld" would match callers without a number instead of the one
    // called that.
    const Case cases[] = {
        {"5550123", "5550123", {Number("55501234"), Number("555012")}},
        {"+49 30 1234", "+49 30 1234", {Number("+49301235"), Number("4930 1234")}},
        {"alice", "number \"alice\"", {Number("5550000", "Alice"), Number("alicia")}},
        {"*", "number \"*\"", {Number("5550123"), Number("5550000", "*")}},
        {"1900*", "number \"1900*\"", {Number("19001"), Number("1900")}},
        {"555?", "number \"555?\"", {Number("5551"), Number("555")}},
        {"withheld",
         "number \"withheld\"",
         {Without(Absence::Withheld), Number("5550000", "withheld")}},
        {"UNKNOWN", "withheld", {Without(Absence::OutOfArea), Number("5550123")}},
    };
    for (const Case& c : cases) {
        const QString pattern = ExactPatternFor(QString::fromUtf8(c.number));
        EXPECT_EQ(pattern, QString::fromUtf8(c.pattern)) << c.number;
        // The "UNKNOWN" row stands for a caller with no number, for whom the expected pattern is
        // "withheld", so the caller has to carry that reason to match. The text is wrapped in
        // QByteArray because == on two char pointers would compare addresses.
        const CallerIdentity caller =
            QByteArray(c.number) == "UNKNOWN" ? Without(Absence::Withheld) : Number(c.number);
        EXPECT_TRUE(PatternMatches(pattern, caller)) << c.number;
        for (const CallerIdentity& other : c.others)
            EXPECT_FALSE(PatternMatches(pattern, other))
                << c.number << " / " << other.number.toStdString();
    }
}

TEST(CallerLists, TheAllowListAndThePhoneBookWinOverAnyBlock)
{
    TempHome home;
    // A tab parts the pattern from its note, and a pattern may stand without one.
    WriteAll(home.data() + "/Blocked.txt", "1900*\tpremium lines\n5551234\nwithheld\n");
    WriteAll(home.data() + "/Allowed.txt", "19005550000\tthe doctor's surgery\n");
    CallerLists lists(home.data());
    // Set before Load() so that a report made while loading fails the test; both files are well
    // formed and should give none.
    lists.onRead = [](const FileReadReport& r) { ADD_FAILURE() << r.file.toStdString(); };
    lists.Load();

    // The second argument says whether the caller is in the phone book. The decision also carries
    // the pattern that matched, as written in the file.
    const CallerLists::Decision premium = lists.Decide(Number("19007777"), false);
    EXPECT_TRUE(premium.blocked);
    EXPECT_EQ(premium.pattern, "1900*");
    // This number matches the blocked 1900* as well, so only the allow list can let it through.
    EXPECT_FALSE(lists.Decide(Number("19005550000"), false).blocked) << "allowed";
    EXPECT_FALSE(lists.Decide(Number("5551234"), true).blocked) << "in the phone book";
    EXPECT_TRUE(lists.Decide(Without(Absence::Withheld), false).blocked);
    // A caller that no pattern matches is let through.
    EXPECT_FALSE(lists.Decide(Number("5559999"), false).blocked);
}

TEST(CallerLists, AnyContentLoadsAndHandWrittenLinesSurviveAChange)
{
    TempHome home;
    const QByteArray junk("\x01\x02\xff\xfe binary");
    const QByteArray content = "5551234\tthe gas man\r\n"
                               "\n" +
                               junk + "\n" + QByteArray(2000, '7') + "\n" +
                               "1900*\n"
                               "bad\x07name\n";
    WriteAll(home.data() + "/Blocked.txt", content);
    CallerLists lists(home.data());
    std::vector<FileReadReport> reports;
    lists.onRead = [&reports](const FileReadReport& r) { reports.push_back(r); };
    lists.Load();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().file, "Blocked.txt");
    // Line numbers count from 1 and include the blank line, which is not itself reported as
    // skipped.
    EXPECT_EQ(reports.front().skippedLines, (QList<int>{3, 4, 6}));
    EXPECT_FALSE(reports.front().changedOnDisk);
    ASSERT_EQ(lists.entries(CallerLists::List::Blocked).size(), 2u);
    EXPECT_EQ(lists.entries(CallerLists::List::Blocked)[0],
              (CallerListEntry{"5551234", "the gas man"}));

    ASSERT_TRUE(lists.Add(CallerLists::List::Blocked, {"555 0000", "new"}));
    const QByteArray written = ReadAll(home.data() + "/Blocked.txt");
    // The rewritten file starts with the entries in list order, the new one last, each ending in a
    // plain LF; the CR of the first line is gone.
    EXPECT_TRUE(written.startsWith("5551234\tthe gas man\n1900*\n555 0000\tnew\n"));
    EXPECT_TRUE(written.contains(junk)) << "a person's own lines are kept";
    EXPECT_TRUE(written.contains(QByteArray(2000, '7')));

    // Indexes shift after a removal: with the gas man gone, index 0 is 1900*, and that is the
    // entry Replace() turns into 1800*.
    ASSERT_TRUE(lists.Remove(CallerLists::List::Blocked, 0));
    ASSERT_TRUE(lists.Replace(CallerLists::List::Blocked, 0, {"1800*", ""}));
    // Only two entries are left, so index 5 is refused, as is a pattern of blanks alone below.
    EXPECT_FALSE(lists.Replace(CallerLists::List::Blocked, 5, {"1", ""}));
    EXPECT_FALSE(lists.Add(CallerLists::List::Blocked, {"  ", "nothing"}));
    // A second object reads the file afresh, which shows that the changes reached the disk and
    // that the kept lines did not turn into entries.
    CallerLists again(home.data());
    (void)again.Load();
    EXPECT_EQ(again.entries(CallerLists::List::Blocked),
              (std::vector<CallerListEntry>{{"1800*", ""}, {"555 0000", "new"}}));
}

TEST(CallerLists, ImportTakesTheGoodRowsOfACsvAndSaysHowManyWereNot)
{
    TempHome home;
    const QString csv = home.root() + "/numbers.csv";
    // A byte order mark and a header come first, then two good rows, a blank one, one with three
    // fields, one without a pattern, and one with doubled quotes and a line break inside its
    // quotes.
    WriteAll(csv, "\xEF\xBB\xBFPattern,Note\r\n"
                  "5551234,the gas man\r\n"
                  "\"1900*\",\"premium, all of them\"\r\n"
                  "\r\n"
                  "a,b,c\r\n"
                  ",no pattern\r\n"
                  "\"Cheap \"\"Holidays\"\"\",\"two\nlines\"\r\n");
    CallerLists lists(home.data());
    (void)lists.Load();
    // Neither count can really be -1, so a value that Import() failed to set would show.
    int added = -1, skipped = -1;
    ASSERT_TRUE(lists.Import(CallerLists::List::Blocked, csv, added, skipped));
    EXPECT_EQ(added, 3);
    // The two are "a,b,c" and the row without a pattern; the header and the blank row count
    // neither as added nor as skipped.
    EXPECT_EQ(skipped, 2);
    // Doubled quotes become single ones, and the line break inside a note becomes a blank, since
    // the list file gives each entry one line.
    EXPECT_EQ(lists.entries(CallerLists::List::Blocked),
              (std::vector<CallerListEntry>{{"5551234", "the gas man"},
                                            {"1900*", "premium, all of them"},
                                            {"Cheap \"Holidays\"", "two lines"}}));

    // What export writes, import reads back the same.
    const QString out = home.root() + "/out.csv";
    ASSERT_TRUE(lists.Export(CallerLists::List::Blocked, out));
    CallerLists other(home.root() + "/elsewhere");
    // The entries contain a comma and quotes, so the comparison holds only if the export quotes
    // them in a way the parser undoes.
    EXPECT_EQ(ParseCallerCsv(ReadAll(out)).entries, lists.entries(CallerLists::List::Blocked));
    EXPECT_FALSE(
        lists.Import(CallerLists::List::Allowed, home.root() + "/missing.csv", added, skipped));
}
