// A SIP line as an answering machine, the whole program in this process on the
// real clock with baresip as the caller: set up through the setup dialog as a
// newcomer does, and on a line index that a simulated line calibrated before.
#include "app/Program.h"
#include "audio/AudioFileDecoder.h"
#include "base/QtClock.h"
#include "telephony/TelephonyFactory.h"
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

QString Joined(const QStringList& lines)
{
    return lines.join(u'\n');
}

// One call from `phone` to the account: answered with the greeting, the caller's
// words kept as a message (kind "A"), never taken as picked up elsewhere ("M").
void ExpectAnsweredMessage(TempHome& home, BaresipPhone& phone, std::uint16_t listen)
{
    ProgramOnLines run(home);
    ASSERT_TRUE(run.program->startup.MainWindowLoad());
    phone.dial(QStringLiteral("sip:alice@127.0.0.1:%1").arg(listen));
    // Two rings 6 s apart, the greeting, the tone, then the message until the
    // caller has said everything and hangs up.
    ASSERT_TRUE(SpinUntil([&] { return !Recordings(home).isEmpty(); }, 30000))
        << Joined(JournalLines(home)).toStdString() << phone.output().constData();
    ASSERT_TRUE(SpinUntil([&] { return phone.output().contains("terminated"); }, 10000))
        << phone.output().constData();

    const QStringList journal = JournalLines(home);
    const QStringList recordings = Recordings(home);
    ASSERT_EQ(recordings.size(), 1) << Joined(journal).toStdString();
    EXPECT_TRUE(recordings.front().startsWith(u'A')) << recordings.front().toStdString();
    EXPECT_TRUE(journal.contains(QStringLiteral("Line0Start Recording")))
        << Joined(journal).toStdString();

    auto message = DecodeToPcm8kMono(home.data() + "/waveFiles/" + recordings.front());
    ASSERT_TRUE(message.ok()) << message.result().error().toStdString();
    ASSERT_GE(message.value().size(), 24000u) << "at least 3 s of message";
    EXPECT_GT(ToneShare(std::span(message.value()).subspan(8000, 8000), kCallerHz), 0.4);

    const QStringList heard = phone.heardFiles();
    ASSERT_EQ(heard.size(), 1) << phone.output().constData();
    auto pcm = DecodeToPcm8kMono(heard.front());
    ASSERT_TRUE(pcm.ok()) << heard.front().toStdString();
    ASSERT_GE(pcm.value().size(), 16000u);
    double greeting = 0;
    for (std::size_t at = 0; at + 4000 <= 16000; at += 1000)
        greeting =
            std::max(greeting, ToneShare(std::span(pcm.value()).subspan(at, 4000), kGreetingHz));
    EXPECT_GT(greeting, 0.5) << "the caller heard the greeting first";
}

struct Caller {
    explicit Caller(const TempHome& home)
        : speech(home.root() + "/speech.wav"), phone(home.root() + "/baresip", speech, "5551234")
    {
        // The caller talks for 8 s, then hangs up.
        WriteTestWave(speech, 8000, 1, SineTone(8000, kCallerHz));
        EXPECT_TRUE(phone.start()) << phone.output().constData();
    }
    QString speech;
    BaresipPhone phone;
};

} // namespace

TEST(SipAnswering, ANewcomersSetupAnswersTheFirstCallWithTheGreetingAndKeepsTheMessage)
{
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    // Nothing but the account: no language, no folder, no cadence learnt.
    WriteAll(home.settingsFile(), "[Sip]\nListen=127.0.0.1:" + QByteArray::number(listen) +
                                      "\nAccount0=sip:alice@127.0.0.1\n");
    {
        ProgramOnLines first(home);
        Program& program = *first.program;
        bool ringsFree = false;
        // The first start shows the setup dialog; the newcomer ticks the SIP
        // line, asks for two rings, records a greeting and saves.
        program.startup.hooks().ShowSetupDialog = [&] {
            SetupDialog& setup = program.setupModel;
            if (!setup.isLoaded())
                setup.Form_Load();
            ASSERT_TRUE(setup.fields().Check1Enabled[0]) << setup.fields().txtLine[0].toStdString();
            setup.fields().Check1[0] = true;
            ringsFree = setup.fields().txtRingsEnabled;
            if (ringsFree)
                setup.setRings(QStringLiteral("2"));
            WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(1500, kGreetingHz));
            EXPECT_EQ(setup.cmdSave_Click(), SetupDialog::SaveStatus::Saved);
        };
        EXPECT_FALSE(program.startup.MainWindowLoad()) << "saving the setup ends the program";
        EXPECT_TRUE(first.front->ended());
        EXPECT_TRUE(ringsFree) << "a SIP line learns no ring cadence";
    }
    EXPECT_EQ(IniValue(SettingsText(home), "Config", "Rings"), "2");

    Caller caller(home);
    ExpectAnsweredMessage(home, caller.phone, listen);
}

TEST(SipAnswering, ASipLineOnAnIndexASimulatedLineCalibratedAnswersAfterItsRings)
{
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    // Line 0 learnt rings 2 s apart while it was a simulated line.
    WriteAll(home.settingsFile(),
             "[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=2\nSaveFile=" +
                 home.data().toUtf8() +
                 "/waveFiles/\n[Line0]\nParam1=2100\nParam2=2100\nParam3=2100\nParam4=2100\n"
                 "Param5=2100\nParam6=2150\n[Modem]\nLine0=Simulated voice line 0  [12]\n"
                 "[Sip]\nListen=127.0.0.1:" +
                 QByteArray::number(listen) + "\nAccount0=sip:alice@127.0.0.1\n");
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(1500, kGreetingHz));

    Caller caller(home);
    ExpectAnsweredMessage(home, caller.phone, listen);
}
