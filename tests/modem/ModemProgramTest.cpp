// The assembled program in this process on an emulated voice modem and the real
// clock: what only the windows can start (dialling out) driven through their
// models, the way a user's clicks drive them.
#include "app/Program.h"
#include "base/QtClock.h"
#include "telephony/modem/ModemLines.h"
#include "telephony/modem/ModemProbe.h"
#include "tests/support/EmulatedModem.h"
#include "tests/support/ProgramFixture.h"

#include <QRegularExpression>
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
