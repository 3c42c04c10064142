// The real program as the exchange of the house's phones, in real time on
// 127.0.0.1: baresip as the phones of the house, registered at the program,
// and as the outside caller.
#include "audio/AudioFileDecoder.h"
#include "tests/support/ExchangeSettings.h"
#include "tests/support/HomeFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SipFarEnds.h"
#include "tests/support/SippProvider.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QString Joined(const QStringList& lines)
{
    return lines.join(u'\n');
}

bool Registered(BaresipPhone& phone)
{
    return SpinUntil([&] { return phone.output().contains("200 OK"); }, 10000);
}

} // namespace

TEST(SipExchangeE2E, APhoneAnswersWhileAnotherRingsAndTheConversationIsRecordedAsPickedUp)
{
    TestApplication app;
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    ProgramRun run(home, PARLOWIN_EXE);
    // Parlowin would answer after five rings (30 s); a phone answers first.
    run.writeSettings(ExchangeSettings(home, listen, 5, "sip:alice@127.0.0.1"));
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(1500, 1000));
    const QString callerSpeech = home.root() + "/caller.wav";
    const QString phoneSpeech = home.root() + "/phone.wav";
    WriteTestWave(callerSpeech, 8000, 1, SineTone(8000, 600));
    WriteTestWave(phoneSpeech, 8000, 1, SineTone(30000, 1400));
    ASSERT_TRUE(run.start({}));
    BaresipPhone kitchen(home.root() + "/kitchen", phoneSpeech, "201", {listen, "pw-201", false});
    BaresipPhone hall(home.root() + "/hall", phoneSpeech, "202", {listen, "pw-202", true});
    ASSERT_TRUE(kitchen.start()) << kitchen.output().constData();
    ASSERT_TRUE(hall.start()) << hall.output().constData();
    ASSERT_TRUE(SpinUntil(
        [&] { return kitchen.output().contains("200 OK") && hall.output().contains("200 OK"); },
        10000))
        << kitchen.output().constData() << hall.output().constData();

    BaresipPhone caller(home.root() + "/caller", callerSpeech, "5551234");
    ASSERT_TRUE(caller.start()) << caller.output().constData();
    caller.dial(QStringLiteral("sip:alice@127.0.0.1:%1").arg(listen));
    // The caller speaks for 8 s and hangs up; the recording is written.
    ASSERT_TRUE(run.waitFor([&] { return run.recordings().size() == 1; }, 30000))
        << Joined(run.journal()).toStdString() << kitchen.output().constData();
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));

    const QStringList journal = run.journal();
    EXPECT_TRUE(Joined(journal).contains("picked up by a phone of the house on line 0: Kitchen"))
        << Joined(journal).toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1) << Joined(journal).toStdString();
    EXPECT_TRUE(QRegularExpression("^M.*~5551234\\.wav$").match(recordings[0]).hasMatch())
        << recordings[0].toStdString();
    // Both parties are in the recording.
    auto decoded = DecodeToPcm8kMono(run.recordingFolder() + u'/' + recordings[0]);
    ASSERT_TRUE(decoded.ok()) << decoded.result().error().toStdString();
    const std::vector<std::int16_t> pcm = std::move(decoded).value();
    ASSERT_GE(pcm.size(), 32000u);
    EXPECT_GT(BestSecondShare(pcm, 600, 8000), 0.2);
    EXPECT_GT(BestSecondShare(pcm, 1400, 8000), 0.2);
    // The phone heard the caller and the caller the phone; the other phone
    // stopped ringing unanswered (what a phone is shown is a SIP line test's).
    const QStringList heard = kitchen.heardFiles();
    ASSERT_FALSE(heard.isEmpty()) << kitchen.output().constData();
    auto phoneHeard = DecodeToPcm8kMono(heard.back());
    ASSERT_TRUE(phoneHeard.ok());
    EXPECT_GT(BestSecondShare(phoneHeard.value(), 600, 8000), 0.4);
    const QStringList callerHeard = caller.heardFiles();
    ASSERT_FALSE(callerHeard.isEmpty()) << caller.output().constData();
    auto farHeard = DecodeToPcm8kMono(callerHeard.back());
    ASSERT_TRUE(farHeard.ok());
    EXPECT_GT(BestSecondShare(farHeard.value(), 1400, 8000), 0.4);
    EXPECT_TRUE(hall.heardFiles().isEmpty());
}

TEST(SipExchangeE2E, NobodyAnswersAndTheProgramTakesAMessageThenAPhoneAnswersTheNextCall)
{
    TestApplication app;
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(ExchangeSettings(home, listen, 2, "sip:alice@127.0.0.1"));
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(1500, 1000));
    const QString callerSpeech = home.root() + "/caller.wav";
    WriteTestWave(callerSpeech, 8000, 1, SineTone(16000, 600));
    ASSERT_TRUE(run.start({}));
    BaresipPhone kitchen(home.root() + "/kitchen", callerSpeech, "201", {listen, "pw-201", true});
    ASSERT_TRUE(kitchen.start()) << kitchen.output().constData();
    ASSERT_TRUE(Registered(kitchen)) << kitchen.output().constData();
    BaresipPhone caller(home.root() + "/caller", callerSpeech, "5551234");
    ASSERT_TRUE(caller.start()) << caller.output().constData();
    caller.dial(QStringLiteral("sip:alice@127.0.0.1:%1").arg(listen));
    ASSERT_TRUE(run.waitFor([&] { return run.recordings().size() == 1; }, 40000))
        << Joined(run.journal()).toStdString();
    const QStringList first = run.recordings();
    EXPECT_TRUE(QRegularExpression("^A.*~5551234\\.wav$").match(first[0]).hasMatch())
        << first[0].toStdString();
    EXPECT_FALSE(Joined(run.journal()).contains("picked up by a phone"));
    auto decoded = DecodeToPcm8kMono(run.recordingFolder() + u'/' + first[0]);
    ASSERT_TRUE(decoded.ok());
    EXPECT_GT(BestSecondShare(decoded.value(), 600, 8000), 0.4);
    // The phone rang and was never answered.
    EXPECT_TRUE(kitchen.heardFiles().isEmpty());

    // The same caller again, and this time the phone answers: a conversation,
    // not a second message, and nobody hears the greeting.
    const qsizetype rangBefore = kitchen.output().count("Incoming call");
    caller.dial(QStringLiteral("sip:alice@127.0.0.1:%1").arg(listen));
    ASSERT_TRUE(
        SpinUntil([&] { return kitchen.output().count("Incoming call") > rangBefore; }, 15000))
        << kitchen.output().constData();
    kitchen.type("a");
    ASSERT_TRUE(run.waitFor([&] { return run.recordings().size() == 2; }, 40000))
        << Joined(run.journal()).toStdString() << kitchen.output().constData();
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 2);
    const QString second = recordings[0] == first[0] ? recordings[1] : recordings[0];
    EXPECT_TRUE(QRegularExpression("^M.*~5551234\\.wav$").match(second).hasMatch())
        << second.toStdString() << "\n"
        << Joined(run.journal()).toStdString();
    const QStringList callerHeard = caller.heardFiles();
    ASSERT_EQ(callerHeard.size(), 2) << caller.output().constData();
    auto secondHeard = DecodeToPcm8kMono(callerHeard.back());
    ASSERT_TRUE(secondHeard.ok());
    EXPECT_LT(BestSecondShare(secondHeard.value(), 1000), 0.2);
}

TEST(SipExchangeE2E, AHousePhoneDialsOutAndTheCallIsRecordedAsDialledOut)
{
    TestApplication app;
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    const QString farSpeech = home.root() + "/far.wav";
    const QString phoneSpeech = home.root() + "/phone.wav";
    WriteTestWave(farSpeech, 8000, 1, SineTone(8000, 600));
    WriteTestWave(phoneSpeech, 8000, 1, SineTone(30000, 1400));
    // The far end answers at once, speaks for 8 s and hangs up.
    BaresipPhone far(home.root() + "/far", farSpeech, "5550123");
    ASSERT_TRUE(far.start()) << far.output().constData();
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(ExchangeSettings(home, listen, 5,
                                       "sip:alice@127.0.0.1:" + QByteArray::number(far.sipPort())));
    ASSERT_TRUE(run.start({}));
    BaresipPhone kitchen(home.root() + "/kitchen", phoneSpeech, "201", {listen, "pw-201", false});
    ASSERT_TRUE(kitchen.start()) << kitchen.output().constData();
    ASSERT_TRUE(Registered(kitchen)) << kitchen.output().constData();
    // The phones register as soon as the stack listens; the line opens after.
    ASSERT_TRUE(SpinUntil([&] { return Joined(run.journal()).contains("Line0 is ready"); }, 10000));

    kitchen.dial(QStringLiteral("sip:5550123@127.0.0.1:%1").arg(listen));
    // A "#" to the far end's own menu is the far end's: it arrives there, and
    // the program, which would hang up on it in its own keypad menu, goes on
    // recording.
    ASSERT_TRUE(SpinUntil([&] { return kitchen.output().contains("Call established"); }, 10000))
        << kitchen.output().constData();
    SpinUntil([] { return false; }, 1500);
    kitchen.type("#");
    ASSERT_TRUE(SpinUntil([&] { return run.recordings().size() == 1; }, 30000))
        << Joined(run.journal()).toStdString() << kitchen.output().constData()
        << far.output().constData();
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));

    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1);
    EXPECT_TRUE(QRegularExpression("^O.*~5550123\\.wav$").match(recordings[0]).hasMatch())
        << recordings[0].toStdString();
    EXPECT_EQ(IniValue(run.settingsText(), "Made", "1"), "5550123")
        << run.settingsText().toStdString();
    // Both parties are in the recording, and each heard the other.
    auto decoded = DecodeToPcm8kMono(run.recordingFolder() + u'/' + recordings[0]);
    ASSERT_TRUE(decoded.ok()) << decoded.result().error().toStdString();
    EXPECT_GT(BestSecondShare(decoded.value(), 600, 8000), 0.2);
    EXPECT_GT(BestSecondShare(decoded.value(), 1400, 8000), 0.2);
    const QStringList heard = kitchen.heardFiles();
    ASSERT_FALSE(heard.isEmpty()) << kitchen.output().constData();
    auto phoneHeard = DecodeToPcm8kMono(heard.back());
    ASSERT_TRUE(phoneHeard.ok());
    EXPECT_GT(BestSecondShare(phoneHeard.value(), 600, 8000), 0.4);
    const QStringList farHeard = far.heardFiles();
    ASSERT_FALSE(farHeard.isEmpty()) << far.output().constData();
    auto farDecoded = DecodeToPcm8kMono(farHeard.back());
    ASSERT_TRUE(farDecoded.ok());
    EXPECT_GT(BestSecondShare(farDecoded.value(), 1400, 8000), 0.4);
    EXPECT_TRUE(far.output().contains("received event: '#'")) << far.output().constData();
    // The far end spoke for 8 s: the call lasted past the "#".
    EXPECT_GE(decoded.value().size(), 6u * 8000u);
}

TEST(SipExchangeE2E, APhoneHoldsAndResumesABridgedCallAndTheRecordingGoesOnWhole)
{
    TestApplication app;
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(ExchangeSettings(home, listen, 5, "sip:alice@127.0.0.1"));
    const QString callerSpeech = home.root() + "/caller.wav";
    const QString phoneSpeech = home.root() + "/phone.wav";
    WriteTestWave(callerSpeech, 8000, 1, SineTone(12000, 600));
    WriteTestWave(phoneSpeech, 8000, 1, SineTone(30000, 1400));
    ASSERT_TRUE(run.start({}));
    BaresipPhone kitchen(home.root() + "/kitchen", phoneSpeech, "201", {listen, "pw-201", false});
    ASSERT_TRUE(kitchen.start()) << kitchen.output().constData();
    ASSERT_TRUE(Registered(kitchen)) << kitchen.output().constData();

    BaresipPhone caller(home.root() + "/caller", callerSpeech, "5551234");
    ASSERT_TRUE(caller.start()) << caller.output().constData();
    caller.dial(QStringLiteral("sip:alice@127.0.0.1:%1").arg(listen));
    ASSERT_TRUE(SpinUntil([&] { return kitchen.output().contains("Call established"); }, 15000))
        << kitchen.output().constData() << Joined(run.journal()).toStdString();
    // Held for 3 s after 2 s; the caller speaks 12 s and hangs up.
    SpinUntil([] { return false; }, 2000);
    kitchen.type("/hold\n");
    SpinUntil([] { return false; }, 3000);
    kitchen.type("/resume\n");
    ASSERT_TRUE(run.waitFor([&] { return run.recordings().size() == 1; }, 30000))
        << Joined(run.journal()).toStdString() << kitchen.output().constData();
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));

    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1);
    EXPECT_TRUE(QRegularExpression("^M.*~5551234\\.wav$").match(recordings[0]).hasMatch())
        << recordings[0].toStdString();
    // The phone's hold and resume were answered (its stream updated each time).
    const QByteArray phoneSaid = kitchen.output();
    const qsizetype held = phoneSaid.indexOf("call: hold");
    const qsizetype resumed = phoneSaid.indexOf("call: resume");
    ASSERT_GE(held, 0) << phoneSaid.constData();
    ASSERT_GT(resumed, held) << phoneSaid.constData();
    EXPECT_GT(phoneSaid.indexOf("stream: update", held), held);
    EXPECT_GT(phoneSaid.indexOf("stream: update", resumed), resumed);
    auto decoded = DecodeToPcm8kMono(run.recordingFolder() + u'/' + recordings[0]);
    ASSERT_TRUE(decoded.ok()) << decoded.result().error().toStdString();
    const std::vector<std::int16_t>& pcm = decoded.value();
    // One recording of the whole call: the caller is in every second of it,
    // through the hold and after it, and the phone is back after the resume.
    ASSERT_GE(pcm.size(), 10u * 8000u);
    for (std::size_t second = 1; second + 1 < pcm.size() / 8000; ++second) {
        const std::vector<std::int16_t> slice(
            pcm.begin() + static_cast<std::ptrdiff_t>(second * 8000),
            pcm.begin() + static_cast<std::ptrdiff_t>((second + 1) * 8000));
        EXPECT_GT(ToneShare(slice, 600), 0.1) << "second " << second;
    }
    const std::vector<std::int16_t> late(pcm.end() - 3 * 8000, pcm.end() - 8000);
    EXPECT_GT(ToneShare(late, 1400), 0.1);
}

TEST(SipExchangeE2E, AProvidersAnnouncementBeforeARefusalIsRecordedAsDialledOut)
{
    // The number is not in service: the provider says so as early audio (a
    // 183 with SDP, 8 s of a 500 Hz tone) and refuses the call with 480. What
    // the phone heard is kept, as a call dialled out to that number.
    TestApplication app;
    TempHome home;
    const QString announcement = home.root() + "/announcement.wav";
    const QString phoneSpeech = home.root() + "/phone.wav";
    ASSERT_TRUE(WriteMuLawWave(announcement, SineTone(8000, 500)));
    WriteTestWave(phoneSpeech, 8000, 1, SineTone(30000, 1400));
    SippProvider provider(
        home.root() + "/sipp", "provider-announces-then-refuses.xml",
        {{"ANNOUNCEMENT_WAV", announcement.toUtf8()}, {"ANNOUNCEMENT_MS", "8500"}});
    ASSERT_TRUE(provider.start()) << provider.output().constData();
    // Chosen once SIPp holds its own ports, its media ports among them.
    const std::uint16_t listen = FreeUdpPort();
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(ExchangeSettings(
        home, listen, 5, "sip:alice@127.0.0.1:" + QByteArray::number(provider.port())));
    ASSERT_TRUE(run.start({}));
    BaresipPhone kitchen(home.root() + "/kitchen", phoneSpeech, "201", {listen, "pw-201", false});
    ASSERT_TRUE(kitchen.start()) << kitchen.output().constData();
    ASSERT_TRUE(Registered(kitchen)) << kitchen.output().constData();
    ASSERT_TRUE(SpinUntil([&] { return Joined(run.journal()).contains("Line0 is ready"); }, 10000));

    kitchen.dial(QStringLiteral("sip:5550123@127.0.0.1:%1").arg(listen));
    ASSERT_TRUE(run.waitFor([&] { return run.recordings().size() == 1; }, 30000))
        << Joined(run.journal()).toStdString() << kitchen.output().constData()
        << provider.output().constData();
    EXPECT_TRUE(provider.waitForSuccess(10000)) << provider.output().constData();
    EXPECT_TRUE(SpinUntil([&] { return kitchen.output().contains("480"); }, 5000))
        << kitchen.output().constData();
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));

    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1);
    EXPECT_TRUE(QRegularExpression("^O.*~5550123\\.wav$").match(recordings[0]).hasMatch())
        << recordings[0].toStdString();
    EXPECT_EQ(IniValue(run.settingsText(), "Made", "1"), "5550123")
        << run.settingsText().toStdString();
    // Ended as a hang-up, not left dialling.
    EXPECT_TRUE(run.journal().contains(QStringLiteral("Line0Disconnected")))
        << Joined(run.journal()).toStdString();
    EXPECT_FALSE(run.journal().contains(QStringLiteral("Line0Busy")))
        << Joined(run.journal()).toStdString();
    auto decoded = DecodeToPcm8kMono(run.recordingFolder() + u'/' + recordings[0]);
    ASSERT_TRUE(decoded.ok()) << decoded.result().error().toStdString();
    // Most of the announcement, with the phone's own sound mixed in.
    EXPECT_GT(decoded.value().size(), 5u * 8000) << decoded.value().size();
    EXPECT_GT(BestSecondShare(decoded.value(), 500, 8000), 0.2);
    EXPECT_GT(BestSecondShare(decoded.value(), 1400, 8000), 0.2);
}
