// The real program on a SIP account, in real time, against real programs on
// 127.0.0.1: kamailio as the registrar, SIPp and baresip as the callers.
#include "audio/AudioFileDecoder.h"
#include "dialer/PhoneBook.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RawSip.h"
#include "tests/support/SipFarEnds.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QByteArray SipSettings(const TempHome& home, std::uint16_t listen, const QByteArray& accounts)
{
    return "[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=2\nSaveFile=" +
           home.data().toUtf8() +
           "/waveFiles/\n[Sip]\nListen=127.0.0.1:" + QByteArray::number(listen) + "\n" + accounts;
}

QString Joined(const QStringList& lines)
{
    return lines.join(u'\n');
}

// `parlowin --sip` on the settings of `home`: its exit code (-1 when it did not
// end in time) and what it printed.
int RunSipCheck(const TempHome& home, QString& out)
{
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.config());
    env.insert("PARLOWIN_HOME", home.data());
    check.setProcessEnvironment(env);
    check.start(PARLOWIN_EXE, {"--sip"});
    if (!check.waitForFinished(20000))
        return -1;
    out = QString::fromUtf8(check.readAllStandardOutput());
    return check.exitCode();
}

} // namespace

TEST(SipE2E, TheCheckPrintsEachRegistrarsAnswer)
{
    TestApplication app;
    TempHome home;
    Registrar registrar(home.root() + "/kamailio");
    ASSERT_TRUE(registrar.start()) << registrar.output().constData();
    const QByteArray reg = "Registrar%1=" + registrar.uri().toUtf8() + "\n";
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings("[Sip]\nListen=127.0.0.1:0\n"
                      "Account0=sip:alice@127.0.0.1\n" +
                      QByteArray(reg).replace("%1", "0") +
                      "Password0=secret\n"
                      "Account1=sip:alice@127.0.0.1\n" +
                      QByteArray(reg).replace("%1", "1") +
                      "Password1=wrong\n"
                      "Account2=sip:bob@127.0.0.1\n" +
                      QByteArray(reg).replace("%1", "2") +
                      "Account3=sip:carol@name.invalid\nRegistrar3=sip:name.invalid\n");
    QString out;
    const int exitCode = RunSipCheck(home, out);
    EXPECT_EQ(exitCode, 1) << out.toStdString();
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    const auto said = [&](const char* account, const char* what) {
        for (const QString& line : lines)
            if (line.startsWith(account) && line.contains(what))
                return true;
        return false;
    };
    EXPECT_TRUE(said("Account0", "registered (200")) << out.toStdString();
    EXPECT_TRUE(said("Account1", "password or user was refused")) << out.toStdString();
    EXPECT_TRUE(said("Account2", "knows no such user")) << out.toStdString();
    EXPECT_TRUE(said("Account3", "name not found")) << out.toStdString();
    EXPECT_FALSE(out.contains("secret")) << out.toStdString();
    EXPECT_FALSE(out.contains("wrong")) << out.toStdString();
}

TEST(SipE2E, AnAccountRegistersOverTcp)
{
    TestApplication app;
    TempHome home;
    Registrar registrar(home.root() + "/kamailio");
    ASSERT_TRUE(registrar.start()) << registrar.output().constData();
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings("[Sip]\nListen=127.0.0.1:0\nAccount0=sip:alice@127.0.0.1\nRegistrar0=" +
                      registrar.uri().toUtf8() + "\nPassword0=secret\nTransport0=tcp\n");
    QString out;
    const int exitCode = RunSipCheck(home, out);
    EXPECT_EQ(exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("registered (200")) << out.toStdString();
}

TEST(SipE2E, ACallerThroughTheRegistrarLeavesAMessageAndAScannerIsRefused)
{
    TestApplication app;
    TempHome home;
    Registrar registrar(home.root() + "/kamailio");
    ASSERT_TRUE(registrar.start()) << registrar.output().constData();
    const std::uint16_t listen = FreeUdpPort();
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(SipSettings(home, listen,
                                  "Account0=sip:alice@127.0.0.1\nRegistrar0=" +
                                      registrar.uri().toUtf8() + "\nPassword0=secret\n"));
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(1500, 1000));
    ASSERT_TRUE(run.start({}));
    ASSERT_TRUE(run.waitFor(
        [&] { return Joined(run.journal()).contains("SIP account registered on line 0"); }, 15000))
        << Joined(run.journal()).toStdString() << run.standardError().constData();

    // A scanner's INVITE sent straight to the port: refused, journaled once.
    RawSip scanner;
    for (int i = 0; i < 2; ++i)
        scanner.send(listen, "INVITE sip:alice@127.0.0.1 SIP/2.0\n"
                             "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKscan" +
                                 QByteArray::number(i) +
                                 "\n"
                                 "From: <sip:100@127.0.0.1>;tag=scan" +
                                 QByteArray::number(i) +
                                 "\n"
                                 "To: <sip:alice@127.0.0.1>\n"
                                 "Call-ID: scan" +
                                 QByteArray::number(i) +
                                 "\n"
                                 "CSeq: 1 INVITE\n"
                                 "Max-Forwards: 70\n"
                                 "Content-Length: 0\n\n");
    EXPECT_FALSE(scanner.receiveMatching("403", 3000).isEmpty());
    EXPECT_FALSE(scanner.receiveMatching("403", 3000).isEmpty());

    // The caller speaks a 600 Hz tone for ten seconds after the answer.
    const QString message = home.root() + "/message.wav";
    ASSERT_TRUE(WriteMuLawWave(message, SineTone(10000, 600)));
    SippCall caller(home.root() + "/sipp", "caller-leaves-message.xml",
                    QStringLiteral("127.0.0.1:%1").arg(registrar.port()), "alice", message);
    ASSERT_TRUE(caller.start());
    EXPECT_TRUE(caller.waitForSuccess(45000)) << caller.output().constData();
    run.waitFor([&] { return !run.recordings().isEmpty(); }, 10000);
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));

    const QStringList journal = run.journal();
    EXPECT_TRUE(journal.contains("CallerID:5551234")) << Joined(journal).toStdString();
    EXPECT_EQ(Joined(journal).count("not from the line's registrar"), 1)
        << Joined(journal).toStdString();
    EXPECT_FALSE(Joined(journal).contains("secret"));
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1) << Joined(journal).toStdString();
    EXPECT_TRUE(recordings[0].startsWith(u'A')) << recordings[0].toStdString();
    EXPECT_TRUE(recordings[0].contains("5551234")) << recordings[0].toStdString();
    // What was recorded is what the caller said.
    auto decoded = DecodeToPcm8kMono(run.recordingFolder() + u'/' + recordings[0]);
    ASSERT_TRUE(decoded.ok()) << decoded.result().error().toStdString();
    const std::vector<std::int16_t> pcm = std::move(decoded).value();
    ASSERT_GE(pcm.size(), 24000u);
    const std::vector<std::int16_t> middle(pcm.begin() + 8000, pcm.begin() + 16000);
    EXPECT_GT(ToneShare(middle, 600), 0.4);
}

TEST(SipE2E, ALineRegistersAgainWithARestartedRegistrarAndTakesItsCalls)
{
    TestApplication app;
    TempHome home;
    auto registrar = std::make_unique<Registrar>(home.root() + "/kamailio");
    ASSERT_TRUE(registrar->start()) << registrar->output().constData();
    const std::uint16_t port = registrar->port();
    const std::uint16_t listen = FreeUdpPort();
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(SipSettings(home, listen,
                                  "Account0=sip:alice@127.0.0.1\nRegistrar0=" +
                                      registrar->uri().toUtf8() + "\nPassword0=secret\n"));
    ASSERT_TRUE(run.start({}));
    ASSERT_TRUE(run.waitFor(
        [&] { return Joined(run.journal()).contains("SIP account registered on line 0"); }, 15000))
        << Joined(run.journal()).toStdString();
    // The registrar restarts and forgets every binding; the line's next refresh
    // (the registrar grants 20 s) registers it again.
    registrar.reset();
    registrar = std::make_unique<Registrar>(home.root() + "/kamailio2", port);
    ASSERT_TRUE(registrar->start()) << registrar->output().constData();
    RawSip caller;
    QByteArray answer;
    for (int attempt = 0; attempt < 30 && !answer.contains(" 180 "); ++attempt) {
        run.waitFor([] { return false; }, 1000);
        const QByteArray id = "r" + QByteArray::number(attempt);
        caller.send(port, "INVITE sip:alice@127.0.0.1 SIP/2.0\n"
                          "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bK" +
                              id + "\nFrom: <sip:5551234@127.0.0.1>;tag=f" + id +
                              "\nTo: <sip:alice@127.0.0.1>\nCall-ID: " + id +
                              "\nCSeq: 1 INVITE\nContact: <sip:c@127.0.0.1:{lport}>\n"
                              "Max-Forwards: 70\nContent-Type: application/sdp\n"
                              "Content-Length: {len}\n\n"
                              "v=0\no=c 1 1 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n"
                              "m=audio 40040 RTP/AVP 0\n");
        for (QByteArray m = caller.receive(500); !m.isEmpty(); m = caller.receive(300))
            if (m.startsWith("SIP/2.0 180 "))
                answer = m;
        if (answer.isEmpty())
            caller.send(port, "CANCEL sip:alice@127.0.0.1 SIP/2.0\n"
                              "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bK" +
                                  id + "\nFrom: <sip:5551234@127.0.0.1>;tag=f" + id +
                                  "\nTo: <sip:alice@127.0.0.1>\nCall-ID: " + id +
                                  "\nCSeq: 1 CANCEL\nMax-Forwards: 70\nContent-Length: 0\n\n");
    }
    EXPECT_TRUE(answer.startsWith("SIP/2.0 180 ")) << Joined(run.journal()).toStdString();
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));
}

TEST(SipE2E, APhoneBookCallerHearsTheGreetingUsesTheKeypadAndCallsAgain)
{
    TestApplication app;
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    ProgramRun run(home, PARLOWIN_EXE);
    // An account without a registrar takes the calls sent straight to it.
    run.writeSettings(SipSettings(home, listen, "Account0=sip:alice@127.0.0.1\n"));
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(1500, 1000));
    WriteAll(home.data() + "/PhoneBook.txt",
             PhoneBookEntry::make("Garden Centre Ann", "5551234").toRecord());
    // The caller talks (a 600 Hz tone) for 40 s unless someone hangs up first.
    const QString speech = home.root() + "/speech.wav";
    WriteTestWave(speech, 8000, 1, SineTone(40000, 600));
    BaresipPhone phone(home.root() + "/baresip", speech, "5551234");
    ASSERT_TRUE(phone.start()) << phone.output().constData();
    ASSERT_TRUE(run.start({}));
    const QString program = QStringLiteral("sip:alice@127.0.0.1:%1").arg(listen);
    const auto count = [&](const char* line) { return run.journal().count(line); };

    // The first call asks for prompt 1, then ends the message with "#": the
    // program hangs up.
    phone.dial(program);
    ASSERT_TRUE(run.waitFor([&] { return count("Line0Start Recording") == 1; }, 20000))
        << Joined(run.journal()).toStdString() << phone.output().constData();
    SpinUntil([] { return false; }, 1000);
    phone.type("1");
    ASSERT_TRUE(run.waitFor([&] { return count("Line0Calling 01") == 1; }, 5000))
        << Joined(run.journal()).toStdString();
    SpinUntil([] { return false; }, 2000);
    phone.type("#");
    ASSERT_TRUE(run.waitFor([&] { return count("#End of Recording") == 1; }, 5000))
        << Joined(run.journal()).toStdString();
    ASSERT_TRUE(SpinUntil([&] { return phone.output().count("terminated") == 1; }, 5000))
        << phone.output().constData();

    // At once the same caller again, who leaves a message and hangs up.
    phone.dial(program);
    ASSERT_TRUE(run.waitFor([&] { return count("Line0Start Recording") == 2; }, 20000))
        << Joined(run.journal()).toStdString() << phone.output().constData();
    SpinUntil([] { return false; }, 5000);
    phone.type("b");
    ASSERT_TRUE(run.waitFor([&] { return run.recordings().size() == 2; }, 10000))
        << Joined(run.journal()).toStdString();
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));

    const QStringList journal = run.journal();
    const qsizetype ring = journal.indexOf("Line0Ring...");
    ASSERT_GE(ring, 0) << Joined(journal).toStdString();
    EXPECT_EQ(
        journal.mid(ring, 9),
        QStringList({"Line0Ring...", "CallerID:5551234", "Garden Centre Ann",
                     "Greeting passed over: GreetingKnown.wav (missing)",
                     "Greeting on line 0: Greeting.wav (for every caller)", "Line0Start Recording",
                     "Line0Calling 01", "#End of Recording", "Line0Ring..."}))
        << Joined(journal).toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 2) << Joined(journal).toStdString();
    for (const QString& name : recordings)
        EXPECT_TRUE(QRegularExpression("^A.*~5551234\\.wav$").match(name).hasMatch())
            << name.toStdString();
    // The message is what the caller said...
    auto message = DecodeToPcm8kMono(run.recordingFolder() + u'/' + recordings[1]);
    ASSERT_TRUE(message.ok()) << message.result().error().toStdString();
    ASSERT_GE(message.value().size(), 24000u);
    const std::vector<std::int16_t> said(message.value().begin() + 8000,
                                         message.value().begin() + 16000);
    EXPECT_GT(ToneShare(said, 600), 0.4);
    // ...and the caller heard the greeting first, each time.
    const QStringList heard = phone.heardFiles();
    ASSERT_EQ(heard.size(), 2) << phone.output().constData();
    for (const QString& file : heard) {
        auto pcm = DecodeToPcm8kMono(file);
        ASSERT_TRUE(pcm.ok()) << file.toStdString();
        ASSERT_GE(pcm.value().size(), 16000u) << file.toStdString();
        double best = 0;
        for (std::size_t at = 0; at + 4000 <= 16000; at += 1000)
            best = std::max(best, ToneShare(std::span(pcm.value()).subspan(at, 4000), 1000));
        EXPECT_GT(best, 0.5) << file.toStdString();
    }
}
