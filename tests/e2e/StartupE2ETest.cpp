#include "base/StatusJournal.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The real program on a temporary data folder, unattended and without a display;
// `headless`: as a service starts it, with nothing but "--headless" to say so.
struct Program {
    explicit Program(const TempHome& home, bool headless = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PARLOWIN_HOME", home.data());
        env.insert("XDG_CONFIG_HOME", home.config());
        for (const char* name :
             {"PARLOWIN_UNATTENDED", "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(name);
        if (!headless) {
            env.insert("PARLOWIN_UNATTENDED", "1");
            env.insert("QT_QPA_PLATFORM", "offscreen");
        }
        process.setProcessEnvironment(env);
        process.start(PARLOWIN_EXE, headless ? QStringList{"--headless"} : QStringList{});
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QProcess process;
};

// Waits (polling the file system, not sleeping a fixed time) until `done` holds.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

const QByteArray kNormalStart = "1\r\n2\r\n3\r\n6\r\n8\r\n9\r\n10\r\n";

} // namespace

TEST(StartupE2E, StartsOnceRefusesASecondCopyAndEndsCleanlyOnSigterm)
{
    int argc = 1;
    char name[] = "e2e";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    TempHome home;
    WriteAll(home.settingsFile(),
             "[Config]\nLanguage=0\nSaveFile=" + home.data().toUtf8() + "/waveFiles/\n");
    Program first(home);
    ASSERT_TRUE(first.process.waitForStarted(10000));
    const QString steps = home.data() + "/Steps.txt";
    ASSERT_TRUE(waitFor([&] { return ReadAll(steps) == kNormalStart; }, 30000))
        << "Steps.txt: " << ReadAll(steps).toStdString()
        << "\nstderr: " << first.process.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(home.data() + "/LogFiles").isDir());
    EXPECT_TRUE(QFileInfo(home.data() + "/waveFiles").isDir());
    const QString today =
        home.data() + "/LogFiles/" + StatusJournal::FileNameFor(QDate::currentDate());
    const QString yesterday =
        home.data() + "/LogFiles/" + StatusJournal::FileNameFor(QDate::currentDate().addDays(-1));
    EXPECT_TRUE(QFileInfo::exists(today) || QFileInfo::exists(yesterday));

    Program second(home);
    ASSERT_TRUE(second.process.waitForFinished(20000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    const QByteArray refusal = second.process.readAllStandardError();
    EXPECT_TRUE(refusal.contains("Parlowin Is Already Running")) << refusal.toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
    EXPECT_EQ(ReadAll(steps), kNormalStart) << "the second copy must not start up";

    ::kill(static_cast<pid_t>(first.process.processId()), SIGTERM);
    ASSERT_TRUE(first.process.waitForFinished(20000));
    EXPECT_EQ(first.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.data() + "/Parlowin.lock"));
}

TEST(StartupE2E, FirstStartUnattendedChoosesEnglishAndStarts)
{
    int argc = 1;
    char name[] = "e2e";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    TempHome home;
    Program program(home);
    ASSERT_TRUE(program.process.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return ReadAll(home.data() + "/Steps.txt") == kNormalStart; }, 30000))
        << program.process.readAllStandardError().toStdString();
    EXPECT_TRUE(ReadAll(home.settingsFile()).contains("Language=0"));
    // The language choice comes first; the modem check then stores the device
    // rows of this first run: the simulated line on device 0, and nothing for the
    // indexes without a device.
    const QByteArray journal = ReadAll(home.data() + "/settings.txt");
    EXPECT_TRUE(journal.startsWith("Config@Language@0\r\n")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("\r\nModem@Line0@Simulated voice line 0 ") &&
                !journal.contains("No Line"))
        << journal.toStdString();
    ::kill(static_cast<pid_t>(program.process.processId()), SIGTERM);
    ASSERT_TRUE(program.process.waitForFinished(20000));
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_TRUE(program.process.readAllStandardError().contains("[Select Language] English"));
}

TEST(StartupE2E, HeadlessStartsWithoutADisplayAndEndsCleanlyOnSigterm)
{
    int argc = 1;
    char name[] = "e2e";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    TempHome home;
    WriteAll(home.settingsFile(),
             "[Config]\nLanguage=0\nSaveFile=" + home.data().toUtf8() + "/waveFiles/\n");
    Program program(home, true);
    ASSERT_TRUE(program.process.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return ReadAll(home.data() + "/Steps.txt") == kNormalStart; }, 30000))
        << program.process.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(program.process.processId()), SIGTERM);
    ASSERT_TRUE(program.process.waitForFinished(20000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
}
