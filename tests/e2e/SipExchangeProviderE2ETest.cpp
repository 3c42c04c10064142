// The real program as the exchange of the house's phones with kamailio as its
// provider, in real time on 127.0.0.1: the program's account registers at
// kamailio with its digest credentials, the party outside is a baresip
// registered at kamailio as another user, and the house's phones are baresip
// registered at the program.
#include "audio/AudioFileDecoder.h"
#include "tests/support/HomeFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SipFarEnds.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString Joined(const QStringList& lines)
{
    return lines.join(u'\n');
}

// The best share of `hz` in what `file` holds; 0 when it cannot be decoded.
double BestShareIn(const QString& file, double hz)
{
    auto pcm = DecodeToPcm8kMono(file);
    return pcm.ok() ? BestSecondShare(pcm.value(), hz, 8000) : 0;
}

// The registrations a baresip phone saw answered.
qsizetype Registrations(BaresipPhone& phone)
{
    return phone.output().count("{0/UDP/v4} 200 OK");
}

constexpr double kOutsideHz = 600;
constexpr double kHouseHz = 1400;
constexpr char kOutsideUser[] = "5551234";

// kamailio as the provider on a port of its own, the program's exchange line
// registered there as "alice", and the house's phones 201 "Kitchen" (answers
// at once) and 202 "Hall" (rings until it is told to stop).
class SipExchangeProviderE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(1500, 1000));
        WriteTestWave(outsideSpeech, 8000, 1, SineTone(8000, kOutsideHz));
        WriteTestWave(houseSpeech, 8000, 1, SineTone(30000, kHouseHz));
        provider = startProvider("provider");
        ASSERT_TRUE(provider) << providerOutput.constData();
        run.writeSettings("[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=5\nSaveFile=" +
                          home.data().toUtf8() +
                          "/waveFiles/\n[Sip]\nListen=127.0.0.1:" + QByteArray::number(listen) +
                          "\nAccount0=sip:alice@127.0.0.1\nRegistrar0=" + provider->uri().toUtf8() +
                          "\nPassword0=secret\nExchange0=1\n"
                          "[SipPhones]\nUser0=201\nPassword0=pw-201\nLine0=0\nName0=Kitchen\n"
                          "User1=202\nPassword1=pw-202\nLine1=0\nName1=Hall\n");
        ASSERT_TRUE(startProgram());
    }

    // kamailio on the provider's port (a free one the first time).
    std::unique_ptr<Registrar> startProvider(const QString& folder)
    {
        auto r =
            std::make_unique<Registrar>(home.root() + u'/' + folder, providerPort, providerExpires,
                                        QStringLiteral("kamailio-exchange.cfg"));
        if (r->start()) {
            providerPort = r->port();
            return r;
        }
        providerOutput = r->output();
        return nullptr;
    }

    // Started, and once more after an end: true when its line is open and its
    // account registered.
    bool startProgram()
    {
        const qsizetype registered = journalCount("SIP account registered on line 0");
        const qsizetype ready = journalCount("Line0 is ready");
        return run.start({}) &&
               SpinUntil(
                   [&] {
                       return journalCount("SIP account registered on line 0") > registered &&
                              journalCount("Line0 is ready") > ready;
                   },
                   15000);
    }

    bool stopProgram()
    {
        run.terminate();
        return run.waitForExit(20000);
    }

    qsizetype journalCount(const char* text) const { return Joined(run.journal()).count(text); }

    std::unique_ptr<BaresipPhone> housePhone(const char* user, bool manualAnswer,
                                             int registerSeconds = 60)
    {
        return std::make_unique<BaresipPhone>(home.root() + "/phone" + user, houseSpeech, user,
                                              BaresipPhone::House{listen,
                                                                  QStringLiteral("pw-") + user,
                                                                  manualAnswer, registerSeconds});
    }
    // The party outside, registered at the provider: answers at once, speaks
    // for 8 s and hangs up.
    std::unique_ptr<BaresipPhone> outsideParty(const QString& folder)
    {
        return std::make_unique<BaresipPhone>(
            home.root() + u'/' + folder, outsideSpeech, kOutsideUser,
            BaresipPhone::House{providerPort, QStringLiteral("far-secret"), false});
    }

    // The party outside calls the account through the provider; true once
    // the call's recording is written.
    bool callFromOutside(BaresipPhone& outside)
    {
        outside.dial(QStringLiteral("sip:alice@127.0.0.1:%1").arg(providerPort));
        return SpinUntil([&] { return !run.recordings().isEmpty(); }, 40000);
    }

    // The recording `name` holds both parties' voices.
    void expectBothParties(const QString& name, const char* kind, const QString& number)
    {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1.*~%2\\.wav$").arg(kind, number))
                        .match(name)
                        .hasMatch())
            << name.toStdString();
        auto decoded = DecodeToPcm8kMono(run.recordingFolder() + u'/' + name);
        ASSERT_TRUE(decoded.ok()) << decoded.result().error().toStdString();
        ASSERT_GE(decoded.value().size(), 32000u) << name.toStdString();
        EXPECT_GT(BestSecondShare(decoded.value(), kOutsideHz, 8000), 0.2) << name.toStdString();
        EXPECT_GT(BestSecondShare(decoded.value(), kHouseHz, 8000), 0.2) << name.toStdString();
    }

    std::string said()
    {
        return (Joined(run.journal()) + "\n--- provider:\n" +
                QString::fromUtf8(provider ? provider->output() : providerOutput))
            .toStdString();
    }

    TestApplication app;
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    std::uint16_t providerPort = 0;
    // The provider's bindings last 5 s, so that the account refreshes often
    // and soon finds the registrar gone.
    int providerExpires = 5;
    std::unique_ptr<Registrar> provider;
    QByteArray providerOutput;
    ProgramRun run{home, PARLOWIN_EXE};
    const QString outsideSpeech = home.root() + "/outside.wav";
    const QString houseSpeech = home.root() + "/house.wav";
};

} // namespace

TEST_F(SipExchangeProviderE2E, ACallThroughTheProviderIsPickedUpOnOnePhoneWhileTheOtherStopsRinging)
{
    auto kitchen = housePhone("201", false);
    auto hall = housePhone("202", true);
    ASSERT_TRUE(kitchen->start()) << kitchen->output().constData();
    ASSERT_TRUE(hall->start()) << hall->output().constData();
    ASSERT_TRUE(
        SpinUntil([&] { return Registrations(*kitchen) == 1 && Registrations(*hall) == 1; }, 10000))
        << kitchen->output().constData() << hall->output().constData();
    auto outside = outsideParty("outside");
    ASSERT_TRUE(outside->start()) << outside->output().constData();
    ASSERT_TRUE(SpinUntil([&] { return Registrations(*outside) == 1; }, 10000))
        << outside->output().constData();

    ASSERT_TRUE(callFromOutside(*outside)) << said() << kitchen->output().constData();
    ASSERT_TRUE(stopProgram());

    const QString journal = Joined(run.journal());
    EXPECT_TRUE(journal.contains("CallerID:5551234")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("picked up by a phone of the house on line 0: Kitchen"))
        << journal.toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1) << journal.toStdString();
    expectBothParties(recordings[0], "M", kOutsideUser);
    // The provider's INVITE came from the caller it challenged.
    EXPECT_TRUE(provider->output().contains("authenticated INVITE from 5551234 to alice"))
        << said();
    // Each heard the other; the hall rang, was told to stop, and heard nothing.
    ASSERT_FALSE(kitchen->heardFiles().isEmpty()) << kitchen->output().constData();
    EXPECT_GT(BestShareIn(kitchen->heardFiles().back(), kOutsideHz), 0.4);
    ASSERT_FALSE(outside->heardFiles().isEmpty()) << outside->output().constData();
    EXPECT_GT(BestShareIn(outside->heardFiles().back(), kHouseHz), 0.4);
    EXPECT_TRUE(hall->output().contains("Incoming call")) << hall->output().constData();
    EXPECT_TRUE(hall->output().contains("session closed: Connection reset by peer"))
        << hall->output().constData();
    EXPECT_TRUE(hall->heardFiles().isEmpty());
}

TEST_F(SipExchangeProviderE2E, APhoneDialsOutThroughTheProviderWithTheAccountsCredentials)
{
    auto outside = outsideParty("outside");
    ASSERT_TRUE(outside->start()) << outside->output().constData();
    auto kitchen = housePhone("201", false);
    ASSERT_TRUE(kitchen->start()) << kitchen->output().constData();
    ASSERT_TRUE(SpinUntil(
        [&] { return Registrations(*outside) == 1 && Registrations(*kitchen) == 1; }, 10000))
        << outside->output().constData() << kitchen->output().constData();

    kitchen->dial(QStringLiteral("sip:%1@127.0.0.1:%2").arg(kOutsideUser).arg(listen));
    ASSERT_TRUE(SpinUntil([&] { return run.recordings().size() == 1; }, 40000))
        << said() << kitchen->output().constData() << outside->output().constData();
    ASSERT_TRUE(stopProgram());

    const QString journal = Joined(run.journal());
    EXPECT_TRUE(journal.contains("dialled by a phone of the house on line 0: Kitchen"))
        << journal.toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1) << journal.toStdString();
    expectBothParties(recordings[0], "O", kOutsideUser);
    EXPECT_EQ(IniValue(run.settingsText(), "Made", "1"), kOutsideUser)
        << run.settingsText().toStdString();
    // The provider challenged the program's INVITE and took the account's answer.
    const QByteArray provided = provider->output();
    EXPECT_TRUE(provided.contains("challenged INVITE from alice to 5551234")) << said();
    EXPECT_TRUE(provided.contains("authenticated INVITE from alice to 5551234")) << said();
    ASSERT_FALSE(kitchen->heardFiles().isEmpty()) << kitchen->output().constData();
    EXPECT_GT(BestShareIn(kitchen->heardFiles().back(), kOutsideHz), 0.4);
    ASSERT_FALSE(outside->heardFiles().isEmpty()) << outside->output().constData();
    EXPECT_GT(BestShareIn(outside->heardFiles().back(), kHouseHz), 0.4);
}

TEST_F(SipExchangeProviderE2E, TheProvidersRegistrarGoesAndComesBackWhileThePhonesStayBound)
{
    // Bindings that outlast the test: whatever rings them later rings what
    // they told the program at the start.
    auto kitchen = housePhone("201", false, 3600);
    auto hall = housePhone("202", true, 3600);
    ASSERT_TRUE(kitchen->start()) << kitchen->output().constData();
    ASSERT_TRUE(hall->start()) << hall->output().constData();
    ASSERT_TRUE(
        SpinUntil([&] { return Registrations(*kitchen) == 1 && Registrations(*hall) == 1; }, 10000))
        << kitchen->output().constData() << hall->output().constData();

    QElapsedTimer timer;
    timer.start();
    provider.reset();
    ASSERT_TRUE(
        SpinUntil([&] { return journalCount("SIP account not registered on line 0") == 1; }, 90000))
        << said();
    const qint64 noticedMs = timer.elapsed();
    provider = startProvider("provider-again");
    ASSERT_TRUE(provider) << providerOutput.constData();
    ASSERT_TRUE(
        SpinUntil([&] { return journalCount("SIP account registered on line 0") == 2; }, 90000))
        << said();
    const qint64 backMs = timer.elapsed();

    auto outside = outsideParty("outside");
    ASSERT_TRUE(outside->start()) << outside->output().constData();
    ASSERT_TRUE(callFromOutside(*outside)) << said() << kitchen->output().constData();
    ASSERT_TRUE(stopProgram());
    std::printf("registrar gone noticed after %lld ms, registered again %lld ms after it went\n",
                static_cast<long long>(noticedMs), static_cast<long long>(backMs));

    const QString journal = Joined(run.journal());
    EXPECT_TRUE(journal.contains("SIP account not registered on line 0: " + provider->uri() +
                                 " (no answer)"))
        << journal.toStdString();
    EXPECT_TRUE(journal.contains("picked up by a phone of the house on line 0: Kitchen"))
        << journal.toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1) << journal.toStdString();
    expectBothParties(recordings[0], "M", kOutsideUser);
    // Both phones rang on the bindings they made at the start, and never
    // registered again.
    EXPECT_EQ(Registrations(*kitchen), 1) << kitchen->output().constData();
    EXPECT_EQ(Registrations(*hall), 1) << hall->output().constData();
    EXPECT_TRUE(hall->output().contains("Incoming call")) << hall->output().constData();
}

TEST_F(SipExchangeProviderE2E, TheProgramRestartedWhilePhonesAreRegisteredTakesTheirCallsAgain)
{
    auto kitchen = housePhone("201", false);
    ASSERT_TRUE(kitchen->start()) << kitchen->output().constData();
    ASSERT_TRUE(SpinUntil([&] { return Registrations(*kitchen) == 1; }, 10000))
        << kitchen->output().constData();
    QElapsedTimer bound;
    bound.start();
    ASSERT_TRUE(stopProgram());
    ASSERT_TRUE(startProgram()) << said();
    // The new run keeps the binding of the run before: the phone is rung
    // before it registers again.
    auto outside = outsideParty("outside");
    ASSERT_TRUE(outside->start()) << outside->output().constData();
    ASSERT_TRUE(callFromOutside(*outside)) << said() << kitchen->output().constData();
    EXPECT_EQ(Registrations(*kitchen), 1) << kitchen->output().constData();
    // The phone refreshes its binding 54 s after it made it (at 90 % of the
    // 60 s it was granted), with the nonce of the run before: it is told to
    // take a fresh one and is bound again, so that it is still rung once the
    // binding it made before the restart has expired.
    SpinUntil([] { return false; }, static_cast<int>(std::max<qint64>(0, 65000 - bound.elapsed())));
    outside->dial(QStringLiteral("sip:alice@127.0.0.1:%1").arg(providerPort));
    ASSERT_TRUE(SpinUntil([&] { return run.recordings().size() == 2; }, 40000))
        << said() << kitchen->output().constData();
    ASSERT_TRUE(stopProgram());

    const QString journal = Joined(run.journal());
    EXPECT_TRUE(journal.contains("picked up by a phone of the house on line 0: Kitchen"))
        << journal.toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 2) << journal.toStdString();
    expectBothParties(recordings[0], "M", kOutsideUser);
    expectBothParties(recordings[1], "M", kOutsideUser);
    EXPECT_FALSE(kitchen->output().contains("403")) << kitchen->output().constData();
}

// Bindings of 30 s at the provider: a refresh it refuses at 27 s leaves the
// account's binding there for 3 s more.
class SipExchangeProviderRefreshE2E : public SipExchangeProviderE2E {
protected:
    SipExchangeProviderRefreshE2E() { providerExpires = 30; }
};

TEST_F(SipExchangeProviderRefreshE2E, TheProvidersCallIsTakenWhileItsRegistrarRefusesARefresh)
{
    auto kitchen = housePhone("201", false);
    ASSERT_TRUE(kitchen->start()) << kitchen->output().constData();
    auto outside = outsideParty("outside");
    ASSERT_TRUE(outside->start()) << outside->output().constData();
    ASSERT_TRUE(SpinUntil(
        [&] { return Registrations(*kitchen) == 1 && Registrations(*outside) == 1; }, 10000))
        << kitchen->output().constData() << outside->output().constData();

    // The registrar refuses the account's next refresh; its proxy still holds
    // the binding, and relays a call to it.
    ASSERT_TRUE(provider->command({"pv.shvSet", "refuse", "int", "1"})) << said();
    ASSERT_TRUE(
        SpinUntil([&] { return journalCount("SIP account not registered on line 0") == 1; }, 40000))
        << said();
    ASSERT_TRUE(callFromOutside(*outside)) << said() << outside->output().constData();
    ASSERT_TRUE(stopProgram());

    const QString journal = Joined(run.journal());
    EXPECT_TRUE(journal.contains("SIP account not registered on line 0: " + provider->uri() +
                                 " (503 Service Unavailable)"))
        << journal.toStdString();
    EXPECT_FALSE(journal.contains("not from the line's registrar")) << journal.toStdString();
    EXPECT_TRUE(journal.contains("picked up by a phone of the house on line 0: Kitchen"))
        << journal.toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1) << journal.toStdString();
    expectBothParties(recordings[0], "M", kOutsideUser);
}
