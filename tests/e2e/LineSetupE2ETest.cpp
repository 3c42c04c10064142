// Bringing the telephony service up, on the real executable with a scripted
// simulated line service.
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

// The scenario has no quit: only the failed initialisation can end this run.
TEST(LineSetupE2E, AFailedInitialisationShowsItsBoxAndEndsTheProgram)
{
    TestApplication app;
    TempHome home;
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings("[Config]\nLanguage=0\nLine0=1\nSaveFile=" + home.data().toUtf8() +
                      "/waveFiles/\n");
    const QString script =
        run.writeScenario("no-service.scn", "fail op=lineInitialize result=-2147483565\n"
                                            "2000 0 ring count=3 interval=4000\n");

    ASSERT_TRUE(run.start(script));
    ASSERT_TRUE(run.waitForExit(30000)) << "still running after the failed initialisation\nstderr: "
                                        << run.standardError().toStdString();
    const QString err = QString::fromUtf8(run.standardError());
    EXPECT_FALSE(run.crashed()) << err.toStdString();
    EXPECT_TRUE(err.contains("Compatibility problem with your modem and TAPI(Windows),please "
                             "contact your modem provider"))
        << err.toStdString();
    // No line was opened and no call was handled.
    EXPECT_FALSE(err.contains("Line0: ")) << err.toStdString();
    EXPECT_FALSE(ReadAll(home.data() + "/Steps.txt").contains("9\r\n"));
}
