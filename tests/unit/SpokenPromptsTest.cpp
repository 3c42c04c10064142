/*
 * Checks which prompt files SpokenPrompts picks, and in what order, for the count of new messages
 * and the announcement of a message, in three languages. The phrases are compared as lists of file
 * names without folder or suffix, so a table row reads like the sentence spoken. A second group
 * gathers the files the phrases lead to and decodes them, so it needs the shipped recordings and
 * not just the code. The last tests settle which folder wins: the user's own, the shipped one or
 * the one the environment names.
 */
#include "audio/SpokenPrompts.h"
#include "audio/AudioFileDecoder.h"
#include "tests/support/FakeTelephony.h"
#include "tests/support/TestWave.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The language bases are offsets into the program's text numbers; SpokenPrompts turns them into
// the folders en, zh-Hans and zh-Hant.
constexpr int kEnglish = 0;
constexpr int kSimplified = 1000;
constexpr int kTraditional = 2000;

// The ids of the files, in the order they play, each checked to lie in its
// language's folder.
QStringList Ids(const QStringList& paths, int languageBase)
{
    QStringList ids;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        EXPECT_EQ(file.dir().dirName(), SpokenPrompts::languageFolder(languageBase))
            << path.toStdString();
        ids << file.completeBaseName();
    }
    return ids;
}

QStringList Split(const char* ids)
{
    return QString::fromLatin1(ids).split(u' ', Qt::SkipEmptyParts);
}

QDateTime At(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

struct CountCase {
    int languageBase;
    int count;
    const char* ids;
};

class NewMessageCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(NewMessageCount, JoinsTheCountByTheLanguagesRules)
{
    const CountCase& c = GetParam();
    // The temporary folder stands for the user's data. Names alone are compared here, so no
    // recording has to exist.
    const SpokenPrompts prompts(QDir::tempPath(), c.languageBase);
    EXPECT_EQ(Ids(prompts.newMessageCount(c.count), c.languageBase), Split(c.ids)) << c.count;
}

// English takes 13 whole and joins 21 as n-20 n-1. Chinese builds tens from digits: 20 is n-2
// n-10, but 12 starts with a bare n-10, while 110 does say n-1 n-10 because a higher place stands
// before it. Skipped places are spoken as one n-0, as in 1010 and 10010, and empty places at the
// end stay silent, as in 1200. liang serves for a count of just 2; 12 and 32 end in n-2.
INSTANTIATE_TEST_SUITE_P(
    Languages, NewMessageCount,
    ::testing::Values(
        CountCase{kEnglish, 0, "no-new-messages"}, CountCase{kEnglish, -1, "no-new-messages"},
        CountCase{kEnglish, 1, "you-have n-1 new-message"},
        CountCase{kEnglish, 3, "you-have n-3 new-messages"},
        CountCase{kEnglish, 13, "you-have n-13 new-messages"},
        CountCase{kEnglish, 40, "you-have n-40 new-messages"},
        CountCase{kEnglish, 21, "you-have n-20 n-1 new-messages"},
        CountCase{kEnglish, 105, "you-have n-1 hundred n-5 new-messages"},
        CountCase{kEnglish, 1230, "you-have n-1 thousand n-2 hundred n-30 new-messages"},
        CountCase{kSimplified, 0, "no-new-messages"},
        CountCase{kSimplified, 1, "you-have n-1 new-message"},
        CountCase{kSimplified, 2, "you-have liang new-messages"},
        CountCase{kSimplified, 3, "you-have n-3 new-messages"},
        CountCase{kSimplified, 10, "you-have n-10 new-messages"},
        CountCase{kSimplified, 12, "you-have n-10 n-2 new-messages"},
        CountCase{kSimplified, 20, "you-have n-2 n-10 new-messages"},
        CountCase{kSimplified, 21, "you-have n-2 n-10 n-1 new-messages"},
        CountCase{kSimplified, 105, "you-have n-1 hundred n-0 n-5 new-messages"},
        CountCase{kSimplified, 110, "you-have n-1 hundred n-1 n-10 new-messages"},
        CountCase{kSimplified, 1010, "you-have n-1 thousand n-0 n-1 n-10 new-messages"},
        CountCase{kSimplified, 1200, "you-have n-1 thousand n-2 hundred new-messages"},
        CountCase{kSimplified, 10010, "you-have n-1 ten-thousand n-0 n-1 n-10 new-messages"},
        CountCase{kTraditional, 2, "you-have liang new-messages"},
        CountCase{kTraditional, 32, "you-have n-3 n-10 n-2 new-messages"}));

struct HeaderCase {
    int languageBase;
    int ordinal;
    QDateTime when;
    const char* number;
    const char* ids;
};

class MessageHeader : public ::testing::TestWithParam<HeaderCase> {};

// In English the weekday comes first and the clock has twelve hours: 0:05 is n-12 oh n-5 am, and a
// full hour names no minutes. Of a caller's number the digits, plus, star and hash are spoken; a
// SIP address is cut to its user part, and a text such as Anonymous counts as unknown. An invalid
// time leaves out day and clock.
TEST_P(MessageHeader, SaysPlaceDayTimeAndCaller)
{
    const HeaderCase& c = GetParam();
    const SpokenPrompts prompts(QDir::tempPath(), c.languageBase);
    EXPECT_EQ(
        Ids(prompts.messageHeader(c.ordinal, c.when, QString::fromUtf8(c.number)), c.languageBase),
        Split(c.ids))
        << c.when.toString(Qt::ISODate).toStdString() << " " << c.number;
}

// 2 January 2023 was a Monday.
INSTANTIATE_TEST_SUITE_P(
    English, MessageHeader,
    ::testing::Values(
        HeaderCase{kEnglish, 2, At(2023, 1, 2, 15, 45), "555123",
                   "message n-2 weekday-1 month-1 day-2 n-3 n-40 n-5 pm "
                   "from digit-5 digit-5 digit-5 digit-1 digit-2 digit-3"},
        HeaderCase{kEnglish, 1, At(2023, 1, 2, 15, 45), "",
                   "message n-1 weekday-1 month-1 day-2 n-3 n-40 n-5 pm unknown-caller"},
        HeaderCase{kEnglish, 11, At(2024, 12, 31, 0, 5), "Anonymous",
                   "message n-11 weekday-2 month-12 day-31 n-12 oh n-5 am unknown-caller"},
        HeaderCase{kEnglish, 3, At(2023, 7, 9, 12, 0), "+1 (555) 12-3*#",
                   "message n-3 weekday-7 month-7 day-9 n-12 pm from digit-plus digit-1 "
                   "digit-5 digit-5 digit-5 digit-1 digit-2 digit-3 digit-star digit-hash"},
        HeaderCase{kEnglish, 4, At(2023, 7, 10, 9, 30), "sip:201@192.168.1.9",
                   "message n-4 weekday-1 month-7 day-10 n-9 n-30 am "
                   "from digit-2 digit-0 digit-1"},
        HeaderCase{kEnglish, 5, QDateTime(), "7", "message n-5 from digit-7"}));

// Here month and day come before the weekday, and the part of the day before the hour. The clock
// still has twelve hours, so 0:30 is small-hours n-10 n-2 hour. 14:00 takes liang, though the
// second message is ordinal n-2, and a minute below ten gets an n-0 in front.
INSTANTIATE_TEST_SUITE_P(
    Chinese, MessageHeader,
    ::testing::Values(
        HeaderCase{kSimplified, 2, At(2023, 1, 2, 15, 45), "555123",
                   "ordinal n-2 message month-1 day-2 weekday-1 afternoon n-3 hour n-4 n-10 n-5 "
                   "minute from digit-5 digit-5 digit-5 digit-1 digit-2 digit-3"},
        HeaderCase{kSimplified, 1, At(2023, 1, 2, 14, 0), "",
                   "ordinal n-1 message month-1 day-2 weekday-1 afternoon liang hour "
                   "unknown-caller"},
        HeaderCase{kSimplified, 12, At(2023, 1, 8, 0, 30), "",
                   "ordinal n-10 n-2 message month-1 day-8 weekday-7 small-hours n-10 n-2 hour "
                   "n-3 n-10 minute unknown-caller"},
        HeaderCase{kSimplified, 20, At(2023, 1, 3, 9, 5), "",
                   "ordinal n-2 n-10 message month-1 day-3 weekday-2 morning n-9 hour n-0 n-5 "
                   "minute unknown-caller"},
        HeaderCase{kTraditional, 3, At(2023, 11, 22, 12, 0), "#12",
                   "ordinal n-3 message month-11 day-22 weekday-3 noon n-10 n-2 hour "
                   "from digit-hash digit-1 digit-2"},
        HeaderCase{kTraditional, 4, At(2023, 11, 22, 20, 10), "",
                   "ordinal n-4 message month-11 day-22 weekday-3 evening n-8 hour n-10 minute "
                   "unknown-caller"}));

// Every file the phrases can name, in every language: the sentences, the counts,
// the places in a long list, each day of a leap year at each minute of a day and
// every character of a caller's number.
QSet<QString> EveryNamedFile(int languageBase)
{
    const SpokenPrompts prompts(QDir::tempPath(), languageBase);
    // A set, since the same files come up again and again and are to be decoded once.
    QSet<QString> files;
    auto add = [&files](const QStringList& paths) {
        for (const QString& p : paths)
            files.insert(p);
    };
    for (const QString& id : SpokenPrompts::sentenceIds())
        files.insert(prompts.sentence(id));
    files.insert(prompts.builtInGreeting());
    for (int n = 0; n <= 120; ++n)
        add(prompts.newMessageCount(n));
    for (int n : {999, 1001, 2000, 9999, 10000, 10101, 99999, 123456, 1000000, 2000000000})
        add(prompts.number(n));
    for (int ordinal = 1; ordinal <= 120; ++ordinal)
        add(prompts.messageHeader(ordinal, QDateTime(), QStringLiteral("0123456789*#+")));
    // Days and minutes are walked separately, 366 + 1440 headers instead of 366 * 1440, because
    // day and clock are spoken by separate files.
    for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1))
        add(prompts.messageHeader(1, QDateTime(d, QTime(0, 0)), {}));
    for (int minute = 0; minute < 24 * 60; ++minute)
        add(prompts.messageHeader(1, QDateTime(QDate(2024, 1, 1), QTime(minute / 60, minute % 60)),
                                  {}));
    return files;
}

TEST(SpokenPromptFiles, EveryNamedFileIsSpokenAndPlausiblyLong)
{
    for (int base : {kEnglish, kSimplified, kTraditional}) {
        const QSet<QString> files = EveryNamedFile(base);
        // Guards the loop below, which would pass without checking anything if the set were empty.
        EXPECT_GT(files.size(), 100) << base;
        for (const QString& path : files) {
            const auto pcm = DecodeToPcm8kMono(path);
            ASSERT_TRUE(pcm) << pcm.error().toStdString();
            // The sound is mono, so the number of samples over the rate is the length in seconds.
            // The limits are wide: they catch an empty or a runaway file, not a poorly spoken one.
            const double seconds = static_cast<double>(pcm.value().size()) / kLineSampleRateHz;
            EXPECT_GT(seconds, 0.15) << path.toStdString();
            EXPECT_LT(seconds, 30.0) << path.toStdString();
        }
        // The greeting and the help say a whole sentence or more.
        for (const char* id : {"greeting", "help"}) {
            const SpokenPrompts prompts(QDir::tempPath(), base);
            const auto pcm = DecodeToPcm8kMono(prompts.sentence(QString::fromLatin1(id)));
            ASSERT_TRUE(pcm);
            EXPECT_GT(pcm.value().size(), std::size_t{2 * kLineSampleRateHz}) << id << " " << base;
        }
    }
}

TEST(SpokenPromptFiles, ChineseInterfacesHaveFoldersOfTheirOwn)
{
    const SpokenPrompts simplified(QDir::tempPath(), kSimplified);
    const SpokenPrompts traditional(QDir::tempPath(), kTraditional);
    EXPECT_NE(simplified.builtInGreeting(), traditional.builtInGreeting());
    EXPECT_TRUE(QFileInfo::exists(simplified.builtInGreeting()));
    EXPECT_TRUE(QFileInfo::exists(traditional.builtInGreeting()));
}

TEST(SpokenPromptFiles, TheUsersOwnRecordingWinsInItsLanguageOnly)
{
    QTemporaryDir data;
    const QString own = data.path() + QStringLiteral("/Prompts/zh-Hant/digit-5.wav");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(own).path()));
    WriteTestWave(own, 8000, 1, std::vector<std::int16_t>(800, 1000));
    // An empty file is no recording: the shipped prompt plays.
    const QString empty = data.path() + QStringLiteral("/Prompts/zh-Hant/from.wav");
    // Opening creates the file with no bytes in it, and the temporary QFile closes it at the end
    // of the statement.
    QFile(empty).open(QIODevice::WriteOnly);

    const SpokenPrompts traditional(data.path(), kTraditional);
    const QStringList header = traditional.messageHeader(1, QDateTime(), QStringLiteral("55"));
    // These are ordinal, n-1, message, from and twice digit-5: without a time nothing stands
    // between message and from, which puts `from` at index 3.
    ASSERT_EQ(header.size(), 6);
    EXPECT_EQ(header[3], SpokenPrompts::shippedFolder() + QStringLiteral("/zh-Hant/from.wav"));
    EXPECT_EQ(header[4], own);
    EXPECT_EQ(header[5], own);

    const SpokenPrompts simplified(data.path(), kSimplified);
    EXPECT_EQ(simplified.sentence(QStringLiteral("digit-5")),
              SpokenPrompts::shippedFolder() + QStringLiteral("/zh-Hans/digit-5.wav"));
}

TEST(SpokenPromptFiles, TheEnvironmentNamesTheShippedFolder)
{
    const QByteArray before = qgetenv("PARLOWIN_PROMPTS");
    qputenv("PARLOWIN_PROMPTS", "/opt/prompts");
    const SpokenPrompts prompts(QDir::tempPath(), kEnglish);
    const QString greeting = prompts.builtInGreeting();
    // The variable belongs to the whole process, so it is put back before the check, and later
    // tests find the folder they expect. qgetenv gives an empty result for unset and for empty
    // alike, and both are put back as unset.
    if (before.isEmpty())
        qunsetenv("PARLOWIN_PROMPTS");
    else
        qputenv("PARLOWIN_PROMPTS", before);
    EXPECT_EQ(greeting, QStringLiteral("/opt/prompts/en/greeting.wav"));
}

} // namespace
