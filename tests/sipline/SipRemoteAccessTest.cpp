// The owner calling in on a SIP line, the whole program in this process on the
// real clock, with baresip as the phones: a caller leaves a message, then the
// owner calls, types "*" and the PIN (sent as RFC 4733 telephone events) during
// the greeting and hears the message.
#include "app/Program.h"
#include "audio/AudioFileDecoder.h"
#include "base/SettingsStore.h"
#include "messages/RemoteAccess.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramOnLines.h"
#include "tests/support/SipFarEnds.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr double kGreetingHz = 1000;
constexpr double kCallerHz = 600;

} // namespace

TEST(SipRemoteAccess, TheOwnersKeysAsTelephoneEventsLogInAndTheMessageIsHeard)
{
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    WriteAll(home.settingsFile(),
             "[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=2\n"
             "SaveFile=" +
                 home.data().toUtf8() + "/waveFiles/\n[Sip]\nListen=127.0.0.1:" +
                 QByteArray::number(listen) + "\nAccount0=sip:alice@127.0.0.1\n");
    {
        SettingsStore settings(home.settingsFile(), home.data() + "/settings.txt");
        ASSERT_TRUE(StoreRemotePin(settings, "246813").ok());
    }
    // The caller talks from the answer on: a short greeting, then the message.
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(1500, kGreetingHz));
    const QString message = home.root() + "/message.wav";
    WriteTestWave(message, 8000, 1, SineTone(12000, kCallerHz));
    // The owner says nothing for a minute (a faint hum keeps the line's audio).
    const QString quiet = home.root() + "/quiet.wav";
    WriteTestWave(quiet, 8000, 1, SineTone(60000, 200, 30));
    BaresipPhone caller(home.root() + "/caller", message, "5551234");
    BaresipPhone owner(home.root() + "/owner", quiet, "5559876");
    ASSERT_TRUE(caller.start()) << caller.output().constData();
    ASSERT_TRUE(owner.start()) << owner.output().constData();
    ProgramOnLines run(home);
    ASSERT_TRUE(run.program->startup.MainWindowLoad());
    const QString uri = QStringLiteral("sip:alice@127.0.0.1:%1").arg(listen);

    caller.dial(uri);
    ASSERT_TRUE(SpinUntil([&] { return !Recordings(home).isEmpty(); }, 40000))
        << JournalLines(home).join("\n").toStdString() << caller.output().constData();
    const QString recording = Recordings(home).front();
    RecordLists& lists = run.program->recording->lists;
    ASSERT_TRUE(lists.lstUnread().contains(recording));

    // A long greeting for the owner's call: the entry ends while it plays.
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(10000, kGreetingHz));
    owner.dial(uri);
    ASSERT_TRUE(SpinUntil([&] { return owner.output().contains("Call established"); }, 20000))
        << owner.output().constData();
    SpinUntil([] { return false; }, 1000);
    for (const char key : QByteArray("*246813")) {
        owner.type(QByteArray(1, key));
        SpinUntil([] { return false; }, 300);
    }
    ASSERT_TRUE(SpinUntil(
        [&] { return JournalLines(home).contains(QStringLiteral("Remote access on line 0")); },
        10000))
        << JournalLines(home).join("\n").toStdString();
    // The count, the announcement, then the message to its end: heard.
    EXPECT_TRUE(SpinUntil([&] { return lists.lstUnread().isEmpty(); }, 40000))
        << JournalLines(home).join("\n").toStdString();
    owner.type("b");
    ASSERT_TRUE(SpinUntil([&] { return owner.output().contains("terminated"); }, 10000))
        << owner.output().constData();

    EXPECT_EQ(Recordings(home), QStringList{recording}) << "the owner's call is no message";
    EXPECT_TRUE(lists.lstLastTen().contains(recording));
    EXPECT_FALSE(JournalLines(home).join("\n").contains("246813"));
    const QStringList heard = owner.heardFiles();
    ASSERT_EQ(heard.size(), 1) << owner.output().constData();
    const auto pcm = DecodeToPcm8kMono(heard.front());
    ASSERT_TRUE(pcm.ok());
    double messageTone = 0;
    for (std::size_t at = 0; at + 4000 <= pcm.value().size(); at += 2000)
        messageTone =
            std::max(messageTone, ToneShare(std::span(pcm.value()).subspan(at, 4000), kCallerHz));
    EXPECT_GT(messageTone, 0.5) << "the owner never heard the message";
}
