// The caller identity pop-up through the assembled program on the fake clock:
// shown for its display time when the setup asks for it, loaded but never shown
// otherwise; the dial-out field offers the caller's number either way.
#include "tests/support/ProgramFixture.h"

#include <gtest/gtest.h>

TEST(CallerIdPopupProgram, ShownForItsDisplayTimeOnlyWhenTheSetupAsksForIt)
{
    for (const bool pop : {true, false}) {
        SCOPED_TRACE(pop);
        ProgramFixture f;
        f.writeCalibratedSettings();
        QByteArray ini = ReadAll(f.home.settingsFile());
        ini.replace("[Config]\n", QByteArray("[Config]\nPopCallIDTime=20\nPopCallID=") +
                                      (pop ? "1" : "0") + "\n");
        WriteAll(f.home.settingsFile(), ini);
        const QString script =
            f.writeScenario("popup.scn", "1000 0 ring count=10 interval=2000\n"
                                         "1500 0 callerid number=5550123 name=\"Garden Centre\"\n"
                                         "3500 0 pickup\n"
                                         "12000 0 hangup\n"
                                         "40000 quit\n");
        ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
        const CallerIdPopup& popup = f.program->callerIdPopup;
        // The identity arrives at 1500 ms, between rings 1 and 2.
        f.clock.advance(1600);
        ASSERT_TRUE(popup.loaded());
        EXPECT_EQ(popup.visible(), pop);
        EXPECT_TRUE(popup.rows()[0].enabled);
        EXPECT_EQ(popup.rows()[0].number, "5550123");
        EXPECT_EQ(popup.rows()[0].name, "Garden Centre");
        EXPECT_EQ(popup.Text1(), "20");
        EXPECT_EQ(f.program->dialOut.txtDialOut, "5550123");
        f.clock.advance(19800);
        EXPECT_TRUE(popup.loaded());
        f.clock.advance(200);
        EXPECT_FALSE(popup.loaded());
        EXPECT_FALSE(popup.visible());
        ASSERT_TRUE(f.runUntilEnded());
    }
}
