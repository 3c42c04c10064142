// The owner calling in on an emulated voice modem, the whole program in this
// process on the real clock: a caller leaves a message, then the owner's keys
// "*" and the PIN, heard by the modem as keypad tones during the greeting, log
// in and the message plays into the line.
#include "app/Program.h"
#include "base/QtClock.h"
#include "base/SettingsStore.h"
#include "messages/RemoteAccess.h"
#include "telephony/TelephonyFactory.h"
#include "telephony/modem/ModemLines.h"
#include "telephony/modem/ModemProbe.h"
#include "tests/support/EmulatedModem.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

// Runs two calls in a row against one program instance. The first must leave exactly one unread
// recording, and the second must empty the unread list by remote access without adding a
// recording. Each stage waits on the journal, the modem's log or the lists before the next order
// is sent, because program and modem run in real time. The closing checks compare files and sound
// after shutdown.
TEST(ModemRemoteAccess, TheOwnersKeysOnAModemLogInAndTheMessageIsHeard)
{
    TempHome home;
    const QString speech = home.root() + "/speech.wav";
    WriteTestWave(speech, 8000, 1, SineTone(30000, 600));
    EmulatedModem modem(PARLOWIN_MODEM_EMU, {"--family", "usr", "--audio", speech});
    ASSERT_TRUE(modem.started());
    const ModemInfo info = ProbeModem(modem.port());
    ASSERT_TRUE(info.voice) << info.skipped.toStdString();
    WriteAll(home.settingsFile(),
             "[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=2\nSaveFile=" +
                 home.data().toUtf8() +
                 "/waveFiles/\n[Line0]\nParam1=2100\nParam2=2100\nParam3=2100\n"
                 "Param4=2100\nParam5=2100\nParam6=2100\n");
    {
        // The PIN is stored in its own scope, so this store is gone before the program opens the
        // same settings file.
        SettingsStore settings(home.settingsFile(), home.data() + "/settings.txt");
        ASSERT_TRUE(StoreRemotePin(settings, "246813").ok());
    }
    ASSERT_TRUE(Startup::PrepareDataFolder(home.data()));
    // The greeting is 1000 Hz and the caller's speech 600 Hz, so the tone measurement at the end
    // can tell them apart.
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(1500, 1000));

    QtClock clock;
    TelephonyBackend backend;
    backend.modemLines = std::make_unique<ModemLines>(clock, std::vector<ModemInfo>{info});
    // Taken before the backend is moved away: the move hands over the pointer, and the object it
    // points to stays where it is.
    ModemLines& lines = *backend.modemLines;
    Program program(clock, home.data(), home.settingsFile(), std::move(backend));
    HeadlessFrontEnd front(program);
    ASSERT_EQ(program.startup.ProgramEntry(), Startup::Entry::Splash);
    ASSERT_TRUE(program.startup.MainWindowLoad());
    ASSERT_TRUE(SpinUntil([&] { return lines.isReady(0); }, 8000));

    // The message: the caller talks (600 Hz) for 8 s after the greeting.
    modem.order("ring 6 2000 5551234");
    ASSERT_TRUE(SpinUntil(
        [&] { return JournalLines(home).contains(QStringLiteral("Line0Start Recording")); }, 20000))
        << JournalLines(home).join("\n").toStdString();
    // A condition that is never true makes this a plain wait with events still handled; its false
    // result is expected and ignored.
    SpinUntil([] { return false; }, 8000);
    modem.order("hangup busy");
    ASSERT_TRUE(SpinUntil([&] { return Recordings(home).size() == 1; }, 10000))
        << JournalLines(home).join("\n").toStdString();
    const QString message = Recordings(home).front();
    RecordLists& lists = program.recording->lists;
    ASSERT_TRUE(SpinUntil([&] { return lists.lstUnread().contains(message); }, 3000))
        << message.toStdString() << " / " << lists.lstUnread().join(",").toStdString();

    // The owner, during a long greeting.
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(10000, 1000));
    // Marks the log's end, so the wait below cannot be met by the first call's "off-hook".
    const int before = int(modem.log().size());
    modem.order("ring 6 2000 5559876");
    ASSERT_GE(modem.waitForLog("off-hook", 20000, before), 0);
    // The keys go out 1.5 s after the answer, well inside the 10 s greeting.
    SpinUntil([] { return false; }, 1500);
    modem.order("keys *246813");
    ASSERT_TRUE(SpinUntil(
        [&] { return JournalLines(home).contains(QStringLiteral("Remote access on line 0")); },
        10000))
        << JournalLines(home).join("\n").toStdString();
    // EXPECT, not ASSERT: on failure the call is still hung up and the program shut down.
    EXPECT_TRUE(SpinUntil([&] { return lists.lstUnread().isEmpty(); }, 40000))
        << JournalLines(home).join("\n").toStdString();
    const int hangUp = int(modem.log().size());
    modem.order("hangup busy");
    ASSERT_GE(modem.waitForLog("heard", 10000, hangUp), 0);
    SpinUntil([] { return false; }, 1000);
    program.startup.Shutdown();

    EXPECT_EQ(Recordings(home), QStringList{message}) << "the owner's call is no message";
    EXPECT_FALSE(JournalLines(home).join("\n").contains("246813"));
    // The modem played the message's 600 Hz back into the owner's call.
    const std::vector<std::int16_t> heard = ReadTestWaveSamples(modem.heardFile());
    double share = 0;
    // Half-second windows (4000 samples at 8000 Hz) overlap by half, and the loudest share counts,
    // so silence or greeting elsewhere does not dilute it. With fewer than 4000 samples the loop
    // never runs and the share stays 0, which fails the check.
    for (std::size_t at = 0; at + 4000 <= heard.size(); at += 2000)
        share = std::max(share, ToneShare({heard.begin() + std::ptrdiff_t(at),
                                           heard.begin() + std::ptrdiff_t(at + 4000)},
                                          600));
    EXPECT_GT(share, 0.5) << "the owner never heard the message";
}
