#include "rules/RingRules.h"
#include "records/RecordLists.h"
#include "tests/support/CoreFixture.h"

#include <gtest/gtest.h>

namespace {

// 2001-09-09 was a Sunday.
QDateTime At(int weekdayDigit, const char* time)
{
    return QDateTime(QDate(2001, 9, 8 + weekdayDigit), QTime::fromString(time, "hh:mm:ss"));
}

struct RulesFixture : CoreFixture {
    RingRules rules{core};
    RulesFixture(const QByteArray& file)
    {
        WriteAll(home.data() + "/Rings.txt", file);
        rules.LoadRingRules();
        rules.Install();
    }
    int ringsAt(const QDateTime& when, int fromSetup = 4)
    {
        clock.setLocalTime(when);
        core.lineTable.ringsToAnswer = fromSetup;
        core.hooks.ApplyRingRules();
        return core.lineTable.ringsToAnswer;
    }
};

struct ApplyCase {
    const char* what;
    QByteArray file;
    QDateTime when;
    int rings;
};

} // namespace

TEST(RingRules, WeekdayDigitsRunFromSundayToSaturday)
{
    for (int digit = 1; digit <= 7; ++digit)
        EXPECT_EQ(WeekdayDigit(At(digit, "12:00:00").date()), digit);
}

TEST(RingRules, TheFirstRuleThatAppliesNowSetsTheRingCount)
{
    const QByteArray nightMonday = "8,22:00:00-06:00:00,2\r\n";
    const QByteArray office = "5,09:00:00-17:00:00,1,2,3,4,5,6,7\r\n";
    const QByteArray overlap = "2,08:00:00-12:00:00,5\r\n6,10:00:00-14:00:00,5\r\n";
    const QByteArray equal = "3,12:00:00-12:00:00,4\r\n";
    const ApplyCase cases[] = {
        {"night window before midnight", nightMonday, At(2, "23:30:00"), 8},
        {"night window after midnight, same weekday", nightMonday, At(2, "05:00:00"), 8},
        {"night window after midnight, next weekday", nightMonday, At(3, "05:00:00"), 4},
        {"night window in the day", nightMonday, At(2, "12:00:00"), 4},
        {"night window at its start", nightMonday, At(2, "22:00:00"), 4},
        {"night window at its end", nightMonday, At(2, "06:00:00"), 4},
        {"night window at midnight", nightMonday, At(2, "00:00:00"), 8},
        {"start second excluded", office, At(5, "09:00:00"), 4},
        {"end second excluded", office, At(5, "17:00:00"), 4},
        {"one second in", office, At(5, "09:00:01"), 5},
        {"one second before the end", office, At(7, "16:59:59"), 5},
        {"Sunday counts as 1", office, At(1, "10:00:00"), 5},
        {"overlap: the earlier line wins", overlap, At(5, "11:00:00"), 2},
        {"overlap: the later rule outside the first", overlap, At(5, "13:00:00"), 6},
        {"overlap: other weekday", overlap, At(6, "11:00:00"), 4},
        {"equal times apply all day", equal, At(4, "03:00:00"), 3},
        {"equal times apply just after", equal, At(4, "12:00:01"), 3},
        {"equal times: not that second", equal, At(4, "12:00:00"), 4},
        {"ring count 0", "0,00:00:00-23:59:59,1,2,3,4,5,6,7\r\n", At(3, "10:00:00"), 0},
        {"a rings character that is no digit", "x,00:00:00-23:59:59,3\r\n", At(3, "10:00:00"), 0},
        {"no weekday groups never apply", "7,00:00:00-23:59:59\r\n", At(3, "10:00:00"), 4},
        {"days with other text", "7,00:00:00-23:59:59 every day 3\r\n", At(3, "10:00:00"), 7},
        {"empty file", "", At(3, "10:00:00"), 4},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        RulesFixture f(c.file);
        EXPECT_EQ(f.ringsAt(c.when), c.rings);
    }
}

TEST(RingRules, WithoutAFileEveryCallUsesTheSetupCount)
{
    CoreFixture f;
    RingRules rules(f.core);
    rules.LoadRingRules();
    rules.Install();
    f.core.lineTable.ringsToAnswer = 6;
    f.core.hooks.ApplyRingRules();
    EXPECT_EQ(f.core.lineTable.ringsToAnswer, 6);
    for (const RingRule& r : rules.ringRules())
        EXPECT_TRUE(r.days.isEmpty());
}

TEST(RingRules, LinesThatAreNotRulesAreSkippedWithoutTakingAnEntry)
{
    struct Case {
        const char* what;
        QByteArray line;
    };
    const Case notRules[] = {
        {"short", "3,08:30:00-17:45"},
        {"empty rings field", ",08:30:00-17:45:00,2"},
        {"letters for time", "3,ab:cd:ef-17:45:00,2"},
        {"hour 24", "3,24:00:00-17:45:00,2"},
        {"minute 60", "3,08:60:00-17:45:00,2"},
        {"second 60", "3,08:30:00-17:45:60,2"},
        {"one-digit hour", "3,8:30:00-17:45:00,2,3"},
        {"wrong separator", "3;08:30:00-17:45:00,2"},
        {"no dash", "3,08:30:00 17:45:00,2"},
        {"signed fields", "3,+8:30:00-17:45:00,2"},
        {"binary", QByteArray("\x00\x01\xff\xfe\x80,08:30:00-17:45:00,2", 25)},
        {"NUL in a time", QByteArray("3,08:3\x00:00-17:45:00,2", 21)},
    };
    for (const Case& c : notRules) {
        SCOPED_TRACE(c.what);
        const RingRuleLoad load = ReadRingRules(c.line + "\r\n5,09:00:00-17:00:00,2\r\n");
        EXPECT_EQ(load.rules, 1);
        EXPECT_EQ(load.skippedLines, QList<int>{1});
        EXPECT_EQ(load.table[0].rings, 5);
        EXPECT_EQ(load.table[0].days, ",2");
    }
}

TEST(RingRules, TheFieldsOfARule)
{
    const std::optional<RingRule> r = ParseRingRule("3,08:30:00-17:45:59,2,3,4,5,6");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rings, 3);
    EXPECT_EQ(r->fromTime, 8 * 3600 + 30 * 60);
    EXPECT_EQ(r->toTime, 17 * 3600 + 45 * 60 + 59);
    EXPECT_EQ(r->days, ",2,3,4,5,6");
}

TEST(RingRules, OnlyTwentyRulesAreUsed)
{
    QByteArray file;
    for (int i = 0; i < 25; ++i)
        file += QByteArray::number(i % 10) + ",00:00:00-23:59:59,1,2,3,4,5,6,7\r\n";
    const RingRuleLoad load = ReadRingRules(file);
    EXPECT_EQ(load.rules, 20);
    EXPECT_EQ(load.ignoredRules, 5);
    EXPECT_EQ(load.table[19].rings, 9);

    RulesFixture f(file);
    EXPECT_EQ(f.ringsAt(At(3, "10:00:00")), 0);
}

TEST(RingRules, AnyLineEndEndsALine)
{
    const RingRuleLoad load =
        ReadRingRules("1,01:00:00-02:00:00,1\n2,02:00:00-03:00:00,2\r3,03:00:00-04:00:00,3\r\n"
                      "\r\n4,04:00:00-05:00:00,4");
    ASSERT_EQ(load.rules, 4);
    EXPECT_TRUE(load.skippedLines.isEmpty());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(load.table[i].rings, i + 1);
        EXPECT_EQ(load.table[i].days, "," + QString::number(i + 1));
    }
}

TEST(RingRules, ABinaryFileLoadsWithoutStopping)
{
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 7919) & 0xff);
    RulesFixture f(junk + "\r\n2,00:00:00-23:59:59,1,2,3,4,5,6,7\r\n" + junk);
    EXPECT_EQ(f.ringsAt(At(2, "10:00:00")), 2);
}

struct TollSaverCase {
    const char* setting; // [Remote] TollSaver, nullptr for none
    int unheard;
    QByteArray rules;
    int fromSetup;
    int rings;
};

class TollSaver : public ::testing::TestWithParam<TollSaverCase> {};

// Messages waiting unheard shorten the rings to two, after the ring rules had
// their say; nothing else does.
TEST_P(TollSaver, AnswersAfterTwoRingsOnlyWhenMessagesWaitUnheard)
{
    const TollSaverCase& c = GetParam();
    RulesFixture f(c.rules);
    if (c.setting)
        f.settings.WriteSetting("Remote", "TollSaver", c.setting);
    RecordLists lists(f.settings);
    for (int i = 0; i < c.unheard; ++i)
        lists.AddRecording(QStringLiteral("A20010906100%1000.wav").arg(i));
    f.core.recordLists = &lists;
    EXPECT_EQ(f.ringsAt(At(2, "10:00:00"), c.fromSetup), c.rings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TollSaver,
    ::testing::Values(TollSaverCase{"1", 1, "", 4, 2}, TollSaverCase{"1", 3, "", 9, 2},
                      TollSaverCase{"1", 0, "", 4, 4}, TollSaverCase{"0", 1, "", 4, 4},
                      TollSaverCase{nullptr, 1, "", 4, 4}, TollSaverCase{"yes", 1, "", 4, 4},
                      // Fewer rings than two, or never by count, stay.
                      TollSaverCase{"1", 1, "", 1, 1}, TollSaverCase{"1", 1, "", 0, 0},
                      TollSaverCase{"1", 1, "", 2, 2},
                      // A ring rule's count is shortened as the setting's is.
                      TollSaverCase{"1", 1, "7,00:00:00-23:59:59,2", 4, 2},
                      TollSaverCase{"1", 0, "7,00:00:00-23:59:59,2", 4, 7}));
