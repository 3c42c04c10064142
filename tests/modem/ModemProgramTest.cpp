// The assembled program in this process on an emulated voice modem and the real
// clock: what only the windows can start (dialling out) driven through their
// models, the way a user's clicks drive them, and modems that come and go
// between and during runs.
#include "app/Program.h"
#include "base/QtClock.h"
#include "telephony/TelephonyFactory.h"
#include "telephony/modem/ModemLines.h"
#include "telephony/modem/ModemProbe.h"
#include "tests/support/EmulatedModem.h"
#include "tests/support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Settings(const TempHome& home)
{
    return "[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=2\nSaveFile=" +
           home.data().toUtf8() +
           "/waveFiles/\n[Line0]\nParam1=2100\nParam2=2100\nParam3=2100\n"
           "Param4=2100\nParam5=2100\nParam6=2100\n";
}

} // namespace

TEST(ModemProgram, OutgoingCallDialledFromTheDialOutWindowIsRecordedWithItsNumber)
{
    TempHome home;
    EmulatedModem modem(PARLOWIN_MODEM_EMU, {"--family", "usr"});
    ASSERT_TRUE(modem.started());
    const ModemInfo info = ProbeModem(modem.port());
    ASSERT_TRUE(info.voice) << info.skipped.toStdString();
    WriteAll(home.settingsFile(), Settings(home));
    ASSERT_TRUE(Startup::PrepareDataFolder(home.data()));
    WriteAll(home.data() + "/01.wav", "RIFF"); // the first keypad prompt

    QtClock clock;
    TelephonyBackend backend;
    backend.modemLines = std::make_unique<ModemLines>(clock, std::vector<ModemInfo>{info});
    ModemLines& lines = *backend.modemLines;
    Program program(clock, home.data(), home.settingsFile(), std::move(backend));
    HeadlessFrontEnd front(program);
    ASSERT_EQ(program.missingHooks(), QStringList{});
    ASSERT_EQ(program.startup.ProgramEntry(), Startup::Entry::Splash);
    ASSERT_TRUE(program.startup.MainWindowLoad());
    ASSERT_TRUE(SpinUntil([&] { return lines.isReady(0); }, 8000));

    ASSERT_TRUE(program.dialOut.setCombo1(QStringLiteral("0")));
    program.dialOut.setNumber(QStringLiteral("5550123"));
    program.dialOut.cmdDial_Click();
    EXPECT_FALSE(program.dialOut.cmdDialEnabled);
    ASSERT_GE(modem.waitForLog("dialled 5550123", 3000), 0);
    ASSERT_TRUE(SpinUntil(
        [&] { return JournalLines(home).contains(QStringLiteral("Line0Start Recording")); }, 8000))
        << JournalLines(home).join("\n").toStdString();
    // The keypad menu works on outgoing calls too: the prompt sounds on the
    // computer. The far end talks long enough for a recording that is kept,
    // then hangs up.
    modem.order("keys 1");
    ASSERT_TRUE(SpinUntil(
        [&] { return JournalLines(home).contains(QStringLiteral("Line0Calling 01")); }, 4000))
        << JournalLines(home).join("\n").toStdString();
    EXPECT_EQ(front.played, QStringList{QStringLiteral("01.wav")});
    SpinUntil([] { return false; }, 4500);
    modem.order("hangup busy");
    ASSERT_GE(modem.waitForLog("on-hook", 8000), 0);
    ASSERT_TRUE(SpinUntil([&] { return !Recordings(home).isEmpty(); }, 8000))
        << JournalLines(home).join("\n").toStdString();
    program.startup.Shutdown();

    const QStringList journal = JournalLines(home);
    EXPECT_TRUE(journal.contains(QStringLiteral("Line0Disconnected")))
        << journal.join("\n").toStdString();
    const QStringList recordings = Recordings(home);
    ASSERT_EQ(recordings.size(), 1);
    EXPECT_TRUE(QRegularExpression("^O\\d{4}-\\d\\d-\\d\\d~\\d\\d-\\d\\d-\\d\\d~5550123\\.wav$")
                    .match(recordings.front())
                    .hasMatch())
        << recordings.front().toStdString();
    EXPECT_EQ(IniValue(SettingsText(home), "Made", "1"), "5550123");
}

namespace {

// A machine's serial devices in miniature: ports in dev/ and their persistent
// names in by-id/, both links to the emulated modem's terminal.
struct SerialFolders {
    QTemporaryDir dir;
    QString dev() const { return dir.path() + QStringLiteral("/dev"); }
    QString byId() const { return dir.path() + QStringLiteral("/by-id"); }
    QString persistentName() const
    {
        return byId() + QStringLiteral("/usb-Emulated_Modem_42-if00");
    }
    SerialFolders()
    {
        QDir().mkpath(dev());
        QDir().mkpath(byId());
    }
    // The modem plugged in as dev/<port>, or unplugged when `port` is empty.
    void plug(const EmulatedModem& modem, const QString& port)
    {
        for (const QString& old : QDir(dev()).entryList(QDir::System | QDir::Files))
            QFile::remove(dev() + u'/' + old);
        QFile::remove(persistentName());
        if (port.isEmpty())
            return;
        QFile::link(modem.port(), dev() + u'/' + port);
        QFile::link(dev() + u'/' + port, persistentName());
    }
};

struct ModemRun {
    ModemRun(TempHome& home, const SerialFolders& folders)
    {
        TelephonyChoice choice = TelephonyChoiceFromSettings(home.settingsFile());
        choice.deviceFolder = folders.dev();
        choice.byIdFolder = folders.byId();
        TelephonyBackend backend;
        EXPECT_TRUE(CreateTelephonyBackend(clock, {}, backend, choice));
        lines = backend.modemLines.get();
        program =
            std::make_unique<Program>(clock, home.data(), home.settingsFile(), std::move(backend));
        front = std::make_unique<HeadlessFrontEnd>(*program);
    }
    ~ModemRun()
    {
        if (program)
            program->startup.Shutdown();
    }
    QtClock clock;
    ModemLines* lines = nullptr;
    std::unique_ptr<Program> program;
    std::unique_ptr<HeadlessFrontEnd> front;
};

} // namespace

TEST(ModemProgram, AModemKeepsItsLineAndCadenceWhenAbsentAtStartOrOnAnotherPort)
{
    TempHome home;
    SerialFolders folders;
    EmulatedModem modem(PARLOWIN_MODEM_EMU, {"--family", "usr"});
    ASSERT_TRUE(modem.started());
    // Written by hand: calibrated, but no modem named yet.
    WriteAll(home.settingsFile(), Settings(home));
    ASSERT_TRUE(Startup::PrepareDataFolder(home.data()));
    const auto param1 = [&] { return IniValue(SettingsText(home), "Line0", "Param1"); };
    const auto journal = [&] { return JournalLines(home).join("\n"); };

    // The first start on a modem learns its persistent name and keeps the cadence.
    folders.plug(modem, QStringLiteral("ttyACM0"));
    {
        ModemRun run(home, folders);
        ASSERT_NE(run.lines, nullptr);
        ASSERT_EQ(run.program->startup.ProgramEntry(), Startup::Entry::Splash);
        ASSERT_TRUE(run.program->startup.MainWindowLoad());
        ASSERT_TRUE(SpinUntil([&] { return run.lines->isReady(0); }, 8000));
    }
    EXPECT_EQ(param1(), "2100");
    EXPECT_EQ(IniValue(SettingsText(home), "Modem", "Device0"), folders.persistentName());

    // Unplugged for the next start: the line waits for the modem, says so, and
    // takes it into service when it appears 20 s later on another port number.
    folders.plug(modem, {});
    {
        ModemRun run(home, folders);
        ASSERT_NE(run.lines, nullptr) << "fell back to simulated lines";
        ASSERT_EQ(run.program->startup.ProgramEntry(), Startup::Entry::Splash);
        ASSERT_TRUE(run.program->startup.MainWindowLoad());
        ASSERT_TRUE(
            SpinUntil([&] { return journal().contains("Modem missing on line 0: "); }, 2000))
            << journal().toStdString();
        EXPECT_TRUE(journal().contains(folders.persistentName())) << journal().toStdString();
        SpinUntil([] { return false; }, 20000);
        EXPECT_FALSE(run.lines->isReady(0));
        folders.plug(modem, QStringLiteral("ttyACM1"));
        ASSERT_TRUE(SpinUntil([&] { return run.lines->isReady(0); }, 3 * ModemLines::kReopenMs))
            << journal().toStdString();
        EXPECT_TRUE(journal().contains("Modem is back on line 0")) << journal().toStdString();
        EXPECT_EQ(param1(), "2100");

        // And it records: a call answered after two rings.
        modem.order("ring 3 2100 5550199");
        ASSERT_TRUE(SpinUntil(
            [&] { return journal().contains(QStringLiteral("Line0Start Recording")); }, 15000))
            << journal().toStdString();
        // Long enough for a recording that is kept.
        SpinUntil([] { return false; }, 5000);
        modem.order("hangup busy");
        ASSERT_TRUE(SpinUntil([&] { return !Recordings(home).isEmpty(); }, 10000))
            << journal().toStdString();
    }
    EXPECT_EQ(param1(), "2100");
    EXPECT_EQ(IniValue(SettingsText(home), "Modem", "Device0"), folders.persistentName());

    // A start with the modem on its new port: the same line, the same cadence.
    {
        ModemRun run(home, folders);
        ASSERT_NE(run.lines, nullptr);
        ASSERT_EQ(run.program->startup.ProgramEntry(), Startup::Entry::Splash);
        ASSERT_TRUE(run.program->startup.MainWindowLoad());
        ASSERT_TRUE(SpinUntil([&] { return run.lines->isReady(0); }, 8000));
        EXPECT_EQ(run.lines->modem(0).stableKey, folders.persistentName());
    }
    EXPECT_EQ(param1(), "2100");
    EXPECT_EQ(JournalLines(home).filter("Modem missing").size(), 1) << journal().toStdString();
}
