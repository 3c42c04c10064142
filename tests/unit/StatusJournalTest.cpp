#include "base/StatusJournal.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

const QDate kToday(2001, 9, 6);
const QDate kTomorrow(2001, 9, 7);

// The user's locale for one test; the status line's time follows it.
struct LocaleScope {
    explicit LocaleScope(const QLocale& l) : old(QLocale()) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(old); }
    QLocale old;
};

struct Journal {
    explicit Journal(QDateTime start = QDateTime(kToday, QTime(10, 0))) : clock(std::move(start))
    {
        QDir().mkpath(home.data() + "/LogFiles");
    }
    QString file(const QDate& d) const
    {
        return home.data() + "/LogFiles/" + StatusJournal::FileNameFor(d);
    }
    TempHome home;
    FakeClock clock;
    LocaleScope locale{QLocale::c()};
};

} // namespace

TEST(StatusJournal, FileNameIsTwoDigitYearMonthDay)
{
    EXPECT_EQ(StatusJournal::FileNameFor(QDate(2001, 9, 6)), "01-09-06.txt");
    EXPECT_EQ(StatusJournal::FileNameFor(QDate(2012, 12, 31)), "12-12-31.txt");
}

TEST(StatusJournal, StatusLineIsTextSpaceAndTimeOfDayInTheUsersLocale)
{
    struct Case {
        QLocale locale;
        const char* expected;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Line3Disconnected 9:41:07 AM"},
        {QLocale::c(), "Line3Disconnected 09:41:07"},
        {QLocale(QLocale::German, QLocale::Germany), "Line3Disconnected 09:41:07"},
    };
    for (const Case& c : cases) {
        Journal j(QDateTime(kToday, QTime(9, 41, 7)));
        LocaleScope scope(c.locale);
        StatusJournal journal(j.clock, j.home.data());
        ASSERT_EQ(journal.OpenDailyLog().error(), "");
        journal.LogStatus("Line3Disconnected");
        ASSERT_EQ(journal.lines().size(), 1);
        EXPECT_EQ(journal.lines()[0], c.expected) << c.locale.name().toStdString();
        journal.Close();
        EXPECT_EQ(ReadAll(j.file(kToday)), QByteArray(c.expected) + "\r\n");
    }
}

TEST(StatusJournal, EveryLineIsAnnouncedForTheStatusList)
{
    Journal j;
    StatusJournal journal(j.clock, j.home.data());
    QStringList shown;
    QObject::connect(&journal, &StatusJournal::lineAdded, [&](const QString& l) { shown << l; });
    ASSERT_EQ(journal.OpenDailyLog().error(), "");
    journal.LogStatus("Line0Ring...");
    journal.LogStatus("CallerID:5551234");
    EXPECT_EQ(shown, QStringList({"Line0Ring... 10:00:00", "CallerID:5551234 10:00:00"}));
}

TEST(StatusJournal, ARestartOnTheSameDayShowsEarlierLinesAndAppends)
{
    Journal j;
    {
        StatusJournal first(j.clock, j.home.data());
        ASSERT_EQ(first.OpenDailyLog().error(), "");
        first.LogStatus("Line0 is ready");
        first.LogStatus("Line0Ring...");
        first.Close();
    }
    j.clock.advance(60 * 1000);
    StatusJournal second(j.clock, j.home.data());
    ASSERT_EQ(second.OpenDailyLog().error(), "");
    EXPECT_EQ(second.lines(), QStringList({"Line0 is ready 10:00:00", "Line0Ring... 10:00:00"}));
    EXPECT_GE(j.clock.processEventsCalls(), 1);
    second.LogStatus("Line0Start Recording");
    second.Close();
    EXPECT_EQ(ReadAll(j.file(kToday)), "Line0 is ready 10:00:00\r\nLine0Ring... 10:00:00\r\n"
                                       "Line0Start Recording 10:01:00\r\n");
}

TEST(StatusJournal, ALineTornByACrashIsEndedBeforeTheNextOne)
{
    Journal j;
    WriteAll(j.file(kToday), "Line0Ring... 9:59:58\r\nLine0Start Rec");
    StatusJournal journal(j.clock, j.home.data());
    ASSERT_EQ(journal.OpenDailyLog().error(), "");
    EXPECT_EQ(journal.lines(), QStringList({"Line0Ring... 9:59:58", "Line0Start Rec"}));
    journal.LogStatus("Line0Disconnected");
    journal.Close();
    EXPECT_EQ(ReadAll(j.file(kToday)),
              "Line0Ring... 9:59:58\r\nLine0Start Rec\r\nLine0Disconnected 10:00:00\r\n");
}

TEST(StatusJournal, AJournalThatCannotBeOpenedIsReportedWithItsPath)
{
    Journal j;
    QDir().mkpath(j.file(kToday)); // a folder where the file should be
    StatusJournal journal(j.clock, j.home.data());
    const QString reason = journal.OpenDailyLog().error();
    EXPECT_TRUE(reason.contains(j.file(kToday))) << reason.toStdString();

    Journal noFolder;
    QDir(noFolder.home.data() + "/LogFiles").removeRecursively();
    StatusJournal other(noFolder.clock, noFolder.home.data());
    EXPECT_TRUE(other.OpenDailyLog().error().contains("LogFiles")) << "missing LogFiles folder";
}

// The roll window: strictly more than 1 s and less than 90 s after midnight.
TEST(StatusJournal, RollsOnlyInsideTheWindowAfterMidnight)
{
    struct Case {
        QTime firstFiring;
        int firings;
        int expectedRolls;
    };
    const Case cases[] = {
        {QTime(0, 0, 0, 500), 1, 0},  {QTime(0, 1, 30), 1, 0},      {QTime(0, 0, 30), 1, 1},
        {QTime(0, 0, 1), 1, 0},       {QTime(0, 0, 1, 1), 1, 1},    {QTime(0, 1, 29, 999), 1, 1},
        {QTime(0, 0, 10, 500), 2, 2}, {QTime(0, 0, 29, 999), 2, 2}, {QTime(0, 0, 30), 2, 1},
        {QTime(23, 59, 59), 1, 0},    {QTime(0, 0, 0, 500), 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstFiring.toString("hh:mm:ss.zzz").toStdString() + " x" +
                     std::to_string(c.firings));
        const QDate day = c.firstFiring.hour() == 23 ? kToday : kTomorrow;
        Journal j(QDateTime(day, c.firstFiring).addMSecs(-60000));
        // The program was restarted shortly before midnight: the day's file exists.
        WriteAll(j.file(day), "earlier 0:00:00\r\n");
        WriteAll(j.file(day.addDays(-1)), "");
        StatusJournal journal(j.clock, j.home.data());
        ASSERT_EQ(journal.OpenDailyLog().error(), "");
        const int shownAtStart = journal.lines().count("earlier 0:00:00");
        auto timLog = j.clock.createTimer([&] { journal.RollDailyLog(); });
        timLog->start(60000);
        j.clock.advance(60000LL * c.firings);
        EXPECT_EQ(journal.lines().count("earlier 0:00:00") - shownAtStart, c.expectedRolls);
        journal.LogStatus("after");
        journal.Close();
        // After a roll the new line goes to the day's file, appended after its lines.
        if (c.expectedRolls > 0) {
            EXPECT_TRUE(ReadAll(j.file(day)).startsWith("earlier 0:00:00\r\nafter "));
            EXPECT_EQ(ReadAll(j.file(day.addDays(-1))), "");
        }
    }
}

TEST(StatusJournal, ARollOnANewDayCreatesItsFileAndKeepsTheListShown)
{
    Journal j(QDateTime(kToday, QTime(23, 59, 50)));
    StatusJournal journal(j.clock, j.home.data());
    ASSERT_EQ(journal.OpenDailyLog().error(), "");
    journal.LogStatus("Line1Ring...");
    auto timLog = j.clock.createTimer([&] { journal.RollDailyLog(); });
    timLog->start(60000); // fires at 00:00:50
    j.clock.advance(60000);
    journal.LogStatus("Line1Disconnected");
    journal.Close();
    EXPECT_EQ(journal.lines(),
              QStringList({"Line1Ring... 23:59:50", "Line1Disconnected 00:00:50"}));
    EXPECT_EQ(ReadAll(j.file(kToday)), "Line1Ring... 23:59:50\r\n");
    EXPECT_EQ(ReadAll(j.file(kTomorrow)), "Line1Disconnected 00:00:50\r\n");
}

TEST(StatusJournal, ALineLoggedWhileARollHasTheFileClosedIsShownAndKept)
{
    Journal j(QDateTime(kTomorrow, QTime(0, 0, 20)));
    WriteAll(j.file(kTomorrow), "Line2Ring... 0:00:05\r\n");
    StatusJournal journal(j.clock, j.home.data());
    ASSERT_EQ(journal.OpenDailyLog().error(), "");
    // A line event handled while the roll lets pending messages run.
    int reentered = 0;
    j.clock.onProcessEvents = [&] {
        ++reentered;
        journal.LogStatus("Line2Disconnected");
    };
    journal.RollDailyLog();
    j.clock.onProcessEvents = nullptr;
    EXPECT_EQ(reentered, 1);
    journal.LogStatus("after");
    journal.Close();
    EXPECT_EQ(journal.lines(), QStringList({"Line2Ring... 0:00:05", "Line2Ring... 0:00:05",
                                            "Line2Disconnected 00:00:20", "after 00:00:20"}));
    EXPECT_EQ(ReadAll(j.file(kTomorrow)),
              "Line2Ring... 0:00:05\r\nLine2Disconnected 00:00:20\r\nafter 00:00:20\r\n");
}

TEST(StatusJournal, ARollThatCannotOpenTheNewDaysFileLosesNoLine)
{
    Journal j(QDateTime(kToday, QTime(23, 59, 50)));
    StatusJournal journal(j.clock, j.home.data());
    ASSERT_EQ(journal.OpenDailyLog().error(), "");
    journal.LogStatus("Line1Ring...");
    QDir().mkpath(j.file(kTomorrow)); // a folder where the new day's file should be
    auto timLog = j.clock.createTimer([&] { journal.RollDailyLog(); });
    timLog->start(60000);

    testing::internal::CaptureStderr();
    j.clock.advance(60000); // 00:00:50: the roll fails
    journal.LogStatus("Line1Disconnected");
    j.clock.advance(1000);
    journal.LogStatus("Line1Ring...");
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(err.count(u'\n'), 1) << "reported once, not per line: " << err.toStdString();
    EXPECT_TRUE(err.contains(j.file(kTomorrow))) << err.toStdString();

    // Once the path is free, the next status line opens the day's file.
    QDir().rmdir(j.file(kTomorrow));
    j.clock.advance(1000);
    journal.LogStatus("Line1Start Recording");
    journal.Close();
    EXPECT_EQ(ReadAll(j.file(kToday)), "Line1Ring... 23:59:50\r\n");
    EXPECT_EQ(ReadAll(j.file(kTomorrow)), "Line1Disconnected 00:00:50\r\nLine1Ring... 00:00:51\r\n"
                                          "Line1Start Recording 00:00:52\r\n");
    EXPECT_EQ(journal.lines(),
              QStringList({"Line1Ring... 23:59:50", "Line1Disconnected 00:00:50",
                           "Line1Ring... 00:00:51", "Line1Start Recording 00:00:52"}));
}

TEST(StatusJournal, ARetriedRollAppendsToTheDaysFileAsFound)
{
    Journal j(QDateTime(kTomorrow, QTime(0, 0, 20)));
    WriteAll(j.file(kTomorrow), "Line2Ring... 0:00:05\r\n");
    StatusJournal journal(j.clock, j.home.data());
    ASSERT_EQ(journal.OpenDailyLog().error(), "");
    // The day's file is replaced by a folder holding it: it cannot be opened.
    const QString held = j.home.root() + "/held.txt";
    QFile::rename(j.file(kTomorrow), held);
    QDir().mkpath(j.file(kTomorrow));
    testing::internal::CaptureStderr();
    journal.RollDailyLog();
    journal.LogStatus("Line2Disconnected");
    testing::internal::GetCapturedStderr();

    QDir().rmdir(j.file(kTomorrow));
    QFile::rename(held, j.file(kTomorrow));
    journal.LogStatus("after");
    journal.Close();
    EXPECT_EQ(journal.lines().count("Line2Ring... 0:00:05"), 2) << "shown at start and at the roll";
    EXPECT_EQ(ReadAll(j.file(kTomorrow)),
              "Line2Ring... 0:00:05\r\nLine2Disconnected 00:00:20\r\nafter 00:00:20\r\n");
}

TEST(StatusJournal, ADaysFileThatCannotBeAppendedToIsShownOnceWhenItOpens)
{
    Journal j(QDateTime(kTomorrow, QTime(0, 0, 20)));
    WriteAll(j.file(kTomorrow), "Line2Ring... 0:00:05\r\n");
    StatusJournal journal(j.clock, j.home.data());
    ASSERT_EQ(journal.OpenDailyLog().error(), "");
    // Readable but not writable (root writes anyway, and the roll simply works).
    QFile::setPermissions(j.file(kTomorrow), QFile::ReadOwner);
    testing::internal::CaptureStderr();
    journal.RollDailyLog();
    journal.LogStatus("Line2Disconnected");
    journal.LogStatus("Line2Ring...");
    testing::internal::GetCapturedStderr();
    QFile::setPermissions(j.file(kTomorrow), QFile::ReadOwner | QFile::WriteOwner);
    journal.LogStatus("after");
    journal.Close();
    EXPECT_EQ(journal.lines().count("Line2Ring... 0:00:05"), 2) << "shown at start and at the roll";
    EXPECT_EQ(ReadAll(j.file(kTomorrow)), "Line2Ring... 0:00:05\r\nLine2Disconnected 00:00:20\r\n"
                                          "Line2Ring... 00:00:20\r\nafter 00:00:20\r\n");
}

TEST(StatusJournal, AListThatRunsForMonthsKeepsTheNewestLinesAndTheFileKeepsThemAll)
{
    Journal j(QDateTime(kToday, QTime(10, 0)));
    StatusJournal journal(j.clock, j.home.data());
    ASSERT_EQ(journal.OpenDailyLog().error(), "");
    const qsizetype total = StatusJournal::kMaxListLines + 5;
    for (qsizetype i = 0; i < total; ++i)
        journal.LogStatus(QString::number(i));
    journal.Close();
    ASSERT_EQ(journal.lines().size(), StatusJournal::kMaxListLines);
    EXPECT_EQ(journal.lines().first(), "5 10:00:00");
    EXPECT_EQ(journal.lines().last(), QString::number(total - 1) + " 10:00:00");
    const QByteArray file = ReadAll(j.file(kToday));
    EXPECT_TRUE(file.startsWith("0 10:00:00\r\n1 10:00:00\r\n"));
    EXPECT_EQ(file.count("\r\n"), total);
}
