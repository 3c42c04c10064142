// Bringing the telephony service up, on the real executable with a scripted
// simulated line service.
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct ScriptedProgram {
    ScriptedProgram(const TempHome& home, const QString& script)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PARLOWIN_HOME", home.data());
        env.insert("XDG_CONFIG_HOME", home.config());
        env.insert("PARLOWIN_UNATTENDED", "1");
        env.insert("PARLOWIN_SIM_SCRIPT", script);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(PARLOWIN_EXE, {});
    }
    ~ScriptedProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QProcess process;
};

} // namespace

// The scenario has no quit: only the failed initialisation can end this run.
TEST(LineSetupE2E, AFailedInitialisationShowsItsBoxAndEndsTheProgram)
{
    int argc = 1;
    char name[] = "e2e";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    TempHome home;
    WriteAll(home.settingsFile(),
             "[Config]\nLanguage=0\nLine0=1\nSaveFile=" + home.data().toUtf8() + "/waveFiles/\n");
    const QString script = home.root() + "/no-service.scn";
    WriteAll(script, "fail op=lineInitialize result=-2147483565\n"
                     "2000 0 ring count=3 interval=4000\n");

    ScriptedProgram program(home, script);
    ASSERT_TRUE(program.process.waitForStarted(10000));
    ASSERT_TRUE(program.process.waitForFinished(30000))
        << "still running after the failed initialisation\nstderr: "
        << program.process.readAllStandardError().toStdString();
    const QString err = QString::fromUtf8(program.process.readAllStandardError());
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_TRUE(err.contains("Compatibility problem with your modem and TAPI(Windows),please "
                             "contact your modem provider"))
        << err.toStdString();
    // No line was opened and no call was handled.
    EXPECT_FALSE(err.contains("Line0: ")) << err.toStdString();
    EXPECT_FALSE(ReadAll(home.data() + "/Steps.txt").contains("9\r\n"));
}
