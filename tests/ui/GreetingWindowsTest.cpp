// Setup's greeting page and the window of the greetings by the clock, over a
// core on the fake clock: what they list, what they say plays now, Away switched
// from the page, and Greetings.txt edited from the small window.
#include "config/frmGreetingRules.h"
#include "config/frmGreetings.h"
#include "rules/Away.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/TestWave.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The base class is built first, so core exists when chooser and away take it, and it is destroyed
// after them.
struct PageWindow : CoreFixture {
    GreetingChooser chooser{core, {}};
    Away away{core};
    // Writes 800 samples at 8000 Hz, a tenth of a second. The constant level of 300 does not
    // matter, since the tests look only at which files exist.
    void wave(const QString& name)
    {
        WriteTestWave(core.dataFile(name), 8000, 1, std::vector<std::int16_t>(800, 300));
    }
};

} // namespace

TEST(frmGreetingsWindow, ListsTheGreetingsWithWhatPlaysNowAndWarnsWhileNoneIsOwn)
{
    PageWindow f;
    frmGreetings page(f.core, f.chooser, f.away);
    QStringList recorded, played;
    // Stands in for the recorder window and writes the file before it returns, so the page can
    // pick up the new greeting directly after the click.
    page.openRecorder = [&](QWidget*, const QString& file) {
        recorded << file;
        f.wave(file);
    };
    page.play = [&](const QString& path) { played << path; };
    page.show();
    EXPECT_TRUE(page.lblOwnGreeting->isVisible());
    // Fatal, because the lines below index into the button lists.
    ASSERT_EQ(page.cmdRecord.size(), 4);
    EXPECT_FALSE(page.cmdPlay[0]->isEnabled());
    EXPECT_EQ(page.lblNowOther->text(), "- (no greeting)");

    page.cmdRecord[0]->click(); // Greeting.wav
    EXPECT_EQ(recorded, QStringList{"Greeting.wav"});
    EXPECT_FALSE(page.lblOwnGreeting->isVisible());
    EXPECT_EQ(page.lblNowOther->text(), "Greeting.wav (for every caller)");
    EXPECT_EQ(page.lblNowKnown->text(), "Greeting.wav (for every caller)");
    // click() does nothing on a disabled button, so the entry in played also shows that recording
    // the file enabled Play.
    page.cmdPlay[0]->click();
    EXPECT_EQ(played, QStringList{f.core.dataFile("Greeting.wav")});
    page.cmdRecord[1]->click(); // GreetingKnown.wav
    EXPECT_EQ(page.lblNowKnown->text(), "GreetingKnown.wav (a caller you know)");
    // With the special greeting gone, known callers fall back to the one for every caller.
    page.cmdDelete[1]->click();
    EXPECT_FALSE(QFile::exists(f.core.dataFile("GreetingKnown.wav")));
    EXPECT_EQ(page.lblNowKnown->text(), "Greeting.wav (for every caller)");
}

TEST(frmGreetingsWindow, AwayIsSwitchedOnUntilTheTimeTypedAndOffAgain)
{
    PageWindow f;
    f.wave("GreetingAway.wav");
    frmGreetings page(f.core, f.chooser, f.away);
    page.show();
    EXPECT_EQ(page.lblAway->text(), "Away is off");
    // The page proposes an end by itself, eight o'clock the next morning; the test then types an
    // earlier one.
    EXPECT_EQ(page.txtAwayUntil->text(), "2001-09-07 08:00");
    page.txtAwayUntil->setText("2001-09-06 18:30");
    page.cmdAway->click();
    EXPECT_TRUE(f.away.isOn());
    EXPECT_EQ(page.lblAway->text(), "Away until 2001-09-06 18:30");
    EXPECT_EQ(page.lblNowOther->text(), "GreetingAway.wav (away)");
    EXPECT_EQ(page.cmdAway->text(), "Away off");
    // Its time comes while the page is open: Away ends by itself and the page says so.
    f.clock.advance(9 * 3600 * 1000);
    EXPECT_FALSE(f.away.isOn());
    EXPECT_EQ(page.lblAway->text(), "Away is off");
    EXPECT_EQ(f.events().filter("Away ended (2001-09-06 18:30)").size(), 1);
    // The word "always" in place of a time switches Away on without an end; the next click on the
    // same button switches it off.
    page.txtAwayUntil->setText("always");
    page.cmdAway->click();
    EXPECT_EQ(page.lblAway->text(), "Away, with no end");
    page.cmdAway->click();
    EXPECT_FALSE(f.away.isOn());
}

TEST(frmGreetingRulesWindow, AddsRecordsAndDeletesRulesOfGreetingsTxt)
{
    PageWindow f;
    GreetingsPage model(f.core, f.chooser);
    frmGreetingRules window(f.core, model);
    QStringList recorded;
    window.openRecorder = [&](QWidget*, const QString& file) { recorded << file; };
    window.txtFile->setText("Closed.wav");
    window.txtFrom->setText("18:00");
    window.txtTo->setText("8:00");
    // Box 0 is day 1 and box 6 is day 7, so clearing both leaves 2,3,4,5,6 in the rule.
    window.chkDay[0]->setChecked(false);
    window.chkDay[6]->setChecked(false);
    window.findChild<QPushButton*>("cmdAdd")->click();
    ASSERT_EQ(window.lstRules->count(), 1);
    // Times are written out in full, "8:00" as 08:00:00, and a range may run past midnight.
    EXPECT_EQ(window.lstRules->item(0)->text(), "Closed.wav,18:00:00-08:00:00,2,3,4,5,6");
    // Hour 25 does not exist: the rule is refused with one message and the list keeps its single
    // entry.
    window.txtFrom->setText("25:00");
    window.findChild<QPushButton*>("cmdAdd")->click();
    EXPECT_EQ(window.lstRules->count(), 1);
    EXPECT_EQ(f.messages.size(), 1u);
    // Record and Delete work on the selected rule, so a row has to be chosen first.
    window.lstRules->setCurrentRow(0);
    window.findChild<QPushButton*>("cmdRecord")->click();
    EXPECT_EQ(recorded, QStringList{"Closed.wav"});
    window.findChild<QPushButton*>("cmdDelete")->click();
    EXPECT_EQ(window.lstRules->count(), 0);
    // Deleting the last rule leaves an empty file behind, not a missing one, so opening it must
    // succeed.
    QFile file(f.core.dataFile("Greetings.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "");
}
