/*
 * Tests the settings page for greetings: the list it shows, its sentence about what plays now, and
 * its edits to files and clock rules. The page and the chooser work on the same core, so they
 * share its data folder and settings. The tests change those directly or through the page and then
 * ask again, expecting the answer to follow without a reload.
 */
#include "config/GreetingsPage.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/TestWave.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct PageFixture : CoreFixture {
    GreetingChooser chooser{core, {}};
    // Declared after chooser because it is built from it, and members are initialised in order of
    // declaration.
    GreetingsPage page{core, chooser};
    void wave(const QString& name)
    {
        WriteTestWave(core.dataFile(name), 8000, 1, std::vector<std::int16_t>(800, 300));
    }
};

QStringList Files(const std::vector<GreetingEntry>& entries)
{
    QStringList files;
    for (const GreetingEntry& e : entries)
        files << e.file;
    return files;
}

} // namespace

TEST(GreetingsPage, ListsEveryGreetingAndTheClocksFilesOnceEach)
{
    PageFixture f;
    WriteAll(f.core.dataFile("Greetings.txt"),
             "Closed.wav,18:00:00-08:00:00,23456\r\nLunch.wav,12:00:00-13:00:00,2\r\n"
             "closed.wav,00:00:00-06:00:00,17\r\n");
    f.wave("Lunch.wav");
    const std::vector<GreetingEntry> entries = f.page.entries();
    EXPECT_EQ(Files(entries),
              (QStringList{"Greeting.wav", "GreetingKnown.wav", "GreetingWithheld.wav",
                           "GreetingAway.wav", "Closed.wav", "Lunch.wav"}));
    EXPECT_EQ(entries[4].role, "by the clock, line 1 of Greetings.txt");
    EXPECT_EQ(entries[4].state, GreetingFileState::Missing);
    EXPECT_EQ(entries[5].state, GreetingFileState::Usable);
}

TEST(GreetingsPage, SaysWhatPlaysNowAndWarnsUntilAGreetingOfOnesOwnExists)
{
    PageFixture f;
    EXPECT_FALSE(f.page.hasOwnGreeting());
    EXPECT_EQ(f.page.nowPlays({false, false}), "- (no greeting)");
    f.wave("Greeting.wav");
    f.wave("GreetingKnown.wav");
    EXPECT_TRUE(f.page.hasOwnGreeting());
    EXPECT_EQ(f.page.nowPlays({false, false}), "Greeting.wav (for every caller)");
    EXPECT_EQ(f.page.nowPlays({true, false}), "GreetingKnown.wav (a caller you know)");
    // The caller is withheld, but GreetingWithheld.wav was never made, so the default greeting is
    // named.
    EXPECT_EQ(f.page.nowPlays({false, true}), "Greeting.wav (for every caller)");
    f.settings.WriteSetting("Greetings", "AwayUntil", "always");
    f.wave("GreetingAway.wav");
    EXPECT_EQ(f.page.nowPlays({true, false}), "GreetingAway.wav (away)");
    // Deleting a greeting leaves the next one in line.
    ASSERT_TRUE(f.page.remove("GreetingAway.wav"));
    EXPECT_EQ(f.page.nowPlays({true, false}), "GreetingKnown.wav (a caller you know)");
    // A name that leads out of the data folder is refused.
    EXPECT_FALSE(f.page.remove("../Parlowin.ini"));
}

TEST(GreetingsPage, ClockRulesAreAddedAndRemovedLeavingOtherLinesAlone)
{
    PageFixture f;
    WriteAll(f.core.dataFile("Greetings.txt"), "a note, not a rule\r\n");
    GreetingClockRule rule;
    rule.file = "Closed.wav";
    rule.when.fromTime = 18 * 3600;
    rule.when.toTime = 8 * 3600;
    rule.when.days = ",2,3,4,5,6";
    ASSERT_TRUE(f.page.addClockRule(rule));
    rule.file = "Lunch.wav";
    ASSERT_TRUE(f.page.addClockRule(rule));
    ASSERT_EQ(f.page.clockRules().size(), 2u);
    // The index counts rules, not lines of the file: 0 is the Closed.wav rule on the second line,
    // and the note above it stays.
    ASSERT_TRUE(f.page.removeClockRule(0));
    QFile file(f.core.dataFile("Greetings.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "a note, not a rule\r\nLunch.wav,18:00:00-08:00:00,2,3,4,5,6\r\n");
    EXPECT_FALSE(f.page.removeClockRule(5));
}
