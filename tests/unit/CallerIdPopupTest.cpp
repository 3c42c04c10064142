// The caller identity pop-up's display time and rows on the fake clock.
#include "calls/CallerIdPopup.h"
#include "base/Core.h"
#include "base/SettingsStore.h"
#include "tests/support/CoreFixture.h"

#include <gtest/gtest.h>

// Numbers above 60 come down to 59, so a stored "75" shows "59" and closes at 59000 ms, while
// exactly 60 is kept. Zero, negative and non-numeric texts are shown as stored and never start a
// countdown that closes the pop-up.
TEST(CallerIdPopup, DisplayTimeFromTheSettings)
{
    struct Case {
        const char* stored; // nullptr: no setting
        const char* text1;
        int closesAfterMs; // -1: stays open
    };
    const Case cases[] = {
        {nullptr, "15", 15000}, {"75", "59", 59000}, {"60", "60", 60000}, {"30", "30", 30000},
        {"0", "0", -1},         {"abc", "abc", -1},  {"-5", "-5", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        CoreFixture f;
        if (c.stored)
            f.settings.WriteSetting("Config", "PopCallIDTime", c.stored);
        f.core.lineTable.popCallerId = 1;
        CallerIdPopup popup(f.core);
        popup.ClearCallerIdPopup();
        popup.ShowCaller(1, "5550123", "Ann");
        EXPECT_TRUE(popup.visible());
        EXPECT_EQ(popup.Text1(), c.text1);
        // For a case that stays open, an hour of fake time stands in for "never". The two advances
        // bracket the exact limit: with "30" the pop-up is still loaded at 29999 ms and gone at
        // 30000.
        const int until = c.closesAfterMs < 0 ? 3600000 : c.closesAfterMs;
        f.clock.advance(until - 1);
        EXPECT_TRUE(popup.loaded());
        f.clock.advance(1);
        EXPECT_EQ(popup.loaded(), c.closesAfterMs < 0);
        EXPECT_EQ(popup.visible(), c.closesAfterMs < 0);
    }
}

// Both limits are exclusive: 6 and 59 are stored, 5 and 60 are not. The read falls back to "15",
// so a refused text is expected to read as the default.
TEST(CallerIdPopup, TypedDisplayTimeIsStoredOnlyBetweenFiveAndSixty)
{
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {{"5", "15"},  {"60", "15"}, {"30", "30"}, {"6", "6"},
                          {"59", "59"}, {"x", "15"},  {"", "15"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CoreFixture f;
        CallerIdPopup popup(f.core);
        popup.Text1_Change(c.typed);
        EXPECT_EQ(f.settings.ReadSetting("Config", "PopCallIDTime", "15"), c.stored);
    }
}

TEST(CallerIdPopup, EachCallerRestartsTheTimeAndGreysTheOtherRows)
{
    CoreFixture f;
    f.core.lineTable.popCallerId = 1;
    f.settings.WriteSetting("Config", "PopCallIDTime", "20");
    CallerIdPopup popup(f.core);
    popup.ClearCallerIdPopup();
    popup.ShowCaller(0, "111", "First");
    f.clock.advance(15000);
    popup.ClearCallerIdPopup();
    // The markup in the number must come back from the row unchanged, as plain text.
    popup.ShowCaller(2, "<b>222</b>", "Second");
    EXPECT_FALSE(popup.rows()[0].enabled);
    EXPECT_EQ(popup.rows()[0].number, "111"); // greyed, captions kept
    EXPECT_TRUE(popup.rows()[2].enabled);
    EXPECT_EQ(popup.rows()[2].number, "<b>222</b>");
    f.clock.advance(19999); // 34999 from the first: the second restarted the time
    EXPECT_TRUE(popup.visible());
    f.clock.advance(1);
    EXPECT_FALSE(popup.loaded());
    // Reloaded by the next caller: blank rows but the new one's.
    popup.ClearCallerIdPopup();
    EXPECT_EQ(popup.rows()[0].number, "");
    EXPECT_EQ(popup.rows()[2].number, "");
}

// The rows are still filled while the window stays hidden. The first clear loads the pop-up and
// starts the default 15 s, and a hidden second caller does not restart it: 10000 + 5000 ms ends
// it, where a restart would have kept it loaded until 25000.
TEST(CallerIdPopup, WithoutPopCallerIdNothingShowsAndTheTimeRunsFromTheLoad)
{
    CoreFixture f;
    f.core.lineTable.popCallerId = 0;
    CallerIdPopup popup(f.core);
    popup.ClearCallerIdPopup();
    popup.ShowCaller(0, "111", "First");
    f.clock.advance(10000);
    popup.ClearCallerIdPopup();
    popup.ShowCaller(1, "222", "Second");
    EXPECT_FALSE(popup.visible());
    EXPECT_TRUE(popup.rows()[1].enabled);
    f.clock.advance(5000); // 15 s from the load, not from the second caller
    EXPECT_FALSE(popup.loaded());
}
