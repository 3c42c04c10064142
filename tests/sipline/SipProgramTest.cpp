// The assembled program in this process on SIP lines and the real clock, with
// baresip as the phones at the other end: what only the windows can start
// (dialling out) driven through their models, and SIP lines beside an emulated
// voice modem, all taking calls at once.
#include "app/Program.h"
#include "audio/AudioFileDecoder.h"
#include "base/QtClock.h"
#include "records/Catalogue.h"
#include "telephony/TelephonyFactory.h"
#include "telephony/sip/SipLines.h"
#include "tests/support/EmulatedModem.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramOnLines.h"
#include "tests/support/RawSip.h"
#include "tests/support/SipFarEnds.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <QDir>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

namespace {

QByteArray Settings(const TempHome& home, int lines, const QByteArray& more)
{
    QByteArray used;
    for (int n = 0; n < lines; ++n)
        used += "Line" + QByteArray::number(n) + "=1\n";
    return "[Config]\nLanguage=0\nLine=1\n" + used +
           "Time=195\nRings=2\nSaveFile=" + home.data().toUtf8() + "/waveFiles/\n" + more;
}

std::vector<std::int16_t> Middle(const QString& path)
{
    auto pcm = DecodeToPcm8kMono(path);
    if (!pcm.ok() || pcm.value().size() < 24000)
        return {};
    return {pcm.value().begin() + 8000, pcm.value().begin() + 16000};
}

} // namespace

TEST(SipProgram, AnOutgoingCallDialledFromTheDialOutWindowIsAnsweredAndRecorded)
{
    TempHome home;
    // The person called answers at once and talks (a 600 Hz tone) for 8 s.
    const QString speech = home.root() + "/speech.wav";
    WriteTestWave(speech, 8000, 1, SineTone(8000, 600));
    BaresipPhone phone(home.root() + "/baresip", speech, "5550123");
    ASSERT_TRUE(phone.start()) << phone.output().constData();
    WriteAll(home.settingsFile(),
             Settings(home, 1,
                      "[Sip]\nListen=127.0.0.1:0\nAccount0=sip:alice@127.0.0.1:" +
                          QByteArray::number(phone.sipPort()) + "\n"));
    ProgramOnLines run(home);
    EXPECT_EQ(run.entry, Startup::Entry::Splash);
    EXPECT_TRUE(run.program->startup.MainWindowLoad());

    Program& program = *run.program;
    ASSERT_TRUE(program.dialOut.setCombo1(QStringLiteral("0")));
    program.dialOut.setNumber(QStringLiteral("5550123"));
    program.dialOut.cmdDial_Click();
    EXPECT_FALSE(program.dialOut.cmdDialEnabled);
    ASSERT_TRUE(SpinUntil(
        [&] { return JournalLines(home).contains(QStringLiteral("Line0Start Recording")); }, 10000))
        << JournalLines(home).join("\n").toStdString() << phone.output().constData();
    ASSERT_TRUE(SpinUntil([&] { return !Recordings(home).isEmpty(); }, 15000))
        << JournalLines(home).join("\n").toStdString() << phone.output().constData();
    EXPECT_TRUE(SpinUntil([&] { return program.dialOut.cmdDialEnabled; }, 3000));

    const QStringList recordings = Recordings(home);
    ASSERT_EQ(recordings.size(), 1);
    EXPECT_TRUE(QRegularExpression("^O\\d{4}-\\d\\d-\\d\\d~\\d\\d-\\d\\d-\\d\\d~5550123\\.wav$")
                    .match(recordings.front())
                    .hasMatch())
        << recordings.front().toStdString();
    EXPECT_GT(ToneShare(Middle(home.data() + "/waveFiles/" + recordings.front()), 600), 0.4);
    EXPECT_EQ(IniValue(SettingsText(home), "Made", "1"), "5550123");
    EXPECT_TRUE(JournalLines(home).contains(QStringLiteral("Line0Disconnected")))
        << JournalLines(home).join("\n").toStdString();
}

// Callers who send what no phone sends as their identity: a display name of
// 2100 bytes from a blocked number is still that number, declined before the
// line rings; a user part whose escapes decode to a line break and a
// right-to-left override writes one journal line of text, also when the caller
// gives up ringing.
TEST(SipProgram, ACallersIdentityIsItsNumberAsTextWhateverItSends)
{
    TempHome home;
    const std::uint16_t listen = FreeUdpPort();
    WriteAll(home.settingsFile(), Settings(home, 1,
                                           "[Sip]\nListen=127.0.0.1:" + QByteArray::number(listen) +
                                               "\nAccount0=sip:100@127.0.0.1\n"));
    QDir().mkpath(home.data());
    WriteAll(home.data() + "/Blocked.txt", "5550123\tjunk calls\n");
    ProgramOnLines run(home);
    EXPECT_EQ(run.entry, Startup::Entry::Splash);
    EXPECT_TRUE(run.program->startup.MainWindowLoad());
    RawSip far;
    const auto invite = [&](const QByteArray& callId, const QByteArray& from) {
        const QByteArray sdp = "v=0\no=far 1 1 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n"
                               "m=audio 40000 RTP/AVP 0\na=rtpmap:0 PCMU/8000\n";
        far.send(listen, "INVITE sip:100@127.0.0.1 SIP/2.0\n"
                         "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bK" +
                             callId + "\nFrom: " + from + ";tag=f" + callId +
                             "\nTo: <sip:100@127.0.0.1>\nCall-ID: " + callId +
                             "\nCSeq: 1 INVITE\nContact: <sip:far@127.0.0.1:{lport}>\n"
                             "Max-Forwards: 70\nContent-Type: application/sdp\n"
                             "Content-Length: {len}\n\n" +
                             sdp);
    };
    const auto journal = [&] { return JournalLines(home).join("\n").toStdString(); };

    invite("long1", "\"" + QByteArray(2100, 'N') + "\" <sip:5550123@127.0.0.1>");
    ASSERT_TRUE(SpinUntil(
        [&] {
            return JournalLines(home).contains(
                QStringLiteral("Blocked on line 0: 5550123 (pattern 5550123)"));
        },
        5000))
        << journal();
    EXPECT_TRUE(JournalLines(home).contains(QStringLiteral("CallerID:5550123"))) << journal();
    EXPECT_FALSE(far.receiveMatching("603 Decline", 3000).isEmpty());
    EXPECT_TRUE(Recordings(home).isEmpty());
    ASSERT_TRUE(SpinUntil([&] { return run.program->core.lineTable.line[0].hCall == 0; }, 5000));

    invite("evil2", "\"\xE2\x80\xAE"
                    "ecilA\" "
                    "<sip:5550177%E2%80%AE%0D%0ABlocked%20on%20line%200%3A%20fake@127.0.0.1>");
    const QString shown = QStringLiteral("5550177Blocked on line 0: fake");
    ASSERT_TRUE(SpinUntil([&] { return JournalLines(home).contains("CallerID:" + shown); }, 10000))
        << journal();
    far.send(listen, "CANCEL sip:100@127.0.0.1 SIP/2.0\n"
                     "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKevil2\n"
                     "From: <sip:5550177@127.0.0.1>;tag=fevil2\nTo: <sip:100@127.0.0.1>\n"
                     "Call-ID: evil2\nCSeq: 1 CANCEL\nMax-Forwards: 70\nContent-Length: 0\n\n");
    ASSERT_TRUE(SpinUntil(
        [&] {
            return !JournalLines(home).filter(QRegularExpression("elsewhere.*" + shown)).isEmpty();
        },
        10000))
        << journal();
    for (const QString& line : JournalLines(home)) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("Blocked on line 0: fake"))) << journal();
        EXPECT_FALSE(line.contains(QChar(0x202E))) << journal();
    }
    EXPECT_EQ(run.program->core.lineTable.callerName, QStringLiteral("ecilA"));
}

#ifdef PARLOWIN_MODEM_EMU
TEST(SipProgram, TwoSipLinesAndAModemLineTakeCallsAtTheSameTime)
{
    TempHome home;
    EmulatedModem modem(PARLOWIN_MODEM_EMU, {"--family", "usr"});
    ASSERT_TRUE(modem.started());
    const std::uint16_t listen = FreeUdpPort();
    // The modem is line 0 (its cadence learnt), the accounts lines 1 and 2.
    WriteAll(home.settingsFile(),
             Settings(home, 3,
                      "[Line0]\nParam1=2100\nParam2=2100\nParam3=2100\nParam4=2100\n"
                      "Param5=2100\nParam6=2100\n[Telephony]\nPorts=" +
                          modem.port().toUtf8() +
                          "\n[Sip]\nListen=127.0.0.1:" + QByteArray::number(listen) +
                          "\nAccount0=sip:alice@127.0.0.1\nAccount1=sip:bob@127.0.0.1\n"));
    WriteTestWave(home.data() + "/Greeting.wav", 8000, 1, SineTone(1000, 1000));
    const QString first = home.root() + "/first.wav", second = home.root() + "/second.wav";
    WriteTestWave(first, 8000, 1, SineTone(14000, 600));
    WriteTestWave(second, 8000, 1, SineTone(14000, 900));
    BaresipPhone callerOfAlice(home.root() + "/phone1", first, "5551111");
    BaresipPhone callerOfBob(home.root() + "/phone2", second, "5552222");
    ASSERT_TRUE(callerOfAlice.start()) << callerOfAlice.output().constData();
    ASSERT_TRUE(callerOfBob.start()) << callerOfBob.output().constData();
    ProgramOnLines run(home);
    EXPECT_EQ(run.entry, Startup::Entry::Splash);
    EXPECT_TRUE(run.program->startup.MainWindowLoad());
    ASSERT_GE(modem.waitForLog("< AT+VLS=0", 20000), 0);

    // Three callers at once, each hanging up when done talking.
    modem.order("ring 3 2100 5553333");
    callerOfAlice.dial(QStringLiteral("sip:alice@127.0.0.1:%1").arg(listen));
    callerOfBob.dial(QStringLiteral("sip:bob@127.0.0.1:%1").arg(listen));
    const auto started = [&](int line) {
        return JournalLines(home).contains(QStringLiteral("Line%1Start Recording").arg(line));
    };
    ASSERT_TRUE(SpinUntil([&] { return started(0) && started(1) && started(2); }, 20000))
        << JournalLines(home).join("\n").toStdString();
    SpinUntil([] { return false; }, 6000);
    const int before = int(modem.log().size());
    modem.order("hangup busy");
    ASSERT_GE(modem.waitForLog("on-hook", 10000, before), 0);
    ASSERT_TRUE(SpinUntil([&] { return Recordings(home).size() == 3; }, 20000))
        << JournalLines(home).join("\n").toStdString();

    // Each line's recording has its own caller's number and voice.
    const struct {
        const char* number;
        double hz;
    } expected[] = {{"5551111", 600}, {"5552222", 900}};
    const QStringList recordings = Recordings(home);
    for (const auto& e : expected) {
        const QStringList mine = recordings.filter(QString::fromLatin1(e.number));
        ASSERT_EQ(mine.size(), 1) << e.number;
        EXPECT_TRUE(mine.front().startsWith(u'A')) << mine.front().toStdString();
        EXPECT_GT(ToneShare(Middle(home.data() + "/waveFiles/" + mine.front()), e.hz), 0.4)
            << mine.front().toStdString();
    }
    EXPECT_EQ(recordings.filter("5553333").size(), 1) << recordings.join(" ").toStdString();
    const QStringList journal = JournalLines(home);
    for (const char* id : {"CallerID:5551111", "CallerID:5552222", "CallerID:5553333"})
        EXPECT_TRUE(journal.contains(QString::fromLatin1(id))) << journal.join("\n").toStdString();
}
#endif

TEST(SipProgram, ACallAnsweredElsewhereHasItsCatalogueRowAndNoRecording)
{
    TempHome home;
    WriteAll(home.settingsFile(),
             Settings(home, 1, "[Sip]\nListen=127.0.0.1:0\nAccount0=sip:100@127.0.0.1\n"));
    ProgramOnLines run(home);
    EXPECT_EQ(run.entry, Startup::Entry::Splash);
    EXPECT_TRUE(run.program->startup.MainWindowLoad());
    const std::uint16_t port = run.program->backend.sipLines->boundPort();
    RawSip far;
    const QByteArray dialog = "Via: SIP/2.0/UDP 127.0.0.1:{lport};branch=z9hG4bKe1\n"
                              "From: \"Tom\" <sip:5550188@127.0.0.1>;tag=fe1\n"
                              "To: <sip:100@127.0.0.1>\n"
                              "Call-ID: elsewhere1\n"
                              "Max-Forwards: 70\n";
    far.send(port, "INVITE sip:100@127.0.0.1 SIP/2.0\n" + dialog +
                       "CSeq: 1 INVITE\n"
                       "Contact: <sip:far@127.0.0.1:{lport}>\n"
                       "Content-Type: application/sdp\n"
                       "Content-Length: {len}\n\n"
                       "v=0\no=far 1 1 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n"
                       "m=audio 40000 RTP/AVP 0\na=rtpmap:0 PCMU/8000\n");
    ASSERT_TRUE(SpinUntil(
        [&] { return JournalLines(home).contains(QStringLiteral("Line0Ring...")); }, 5000))
        << JournalLines(home).join("\n").toStdString();
    far.send(port, "CANCEL sip:100@127.0.0.1 SIP/2.0\n" + dialog +
                       "CSeq: 1 CANCEL\n"
                       "Reason: SIP;cause=200;text=\"Call completed elsewhere\"\n"
                       "Content-Length: 0\n\n");
    Catalogue& catalogue = run.program->callRows->catalogue();
    const auto rows = [&catalogue] {
        CatalogueQuery all;
        return catalogue.search(all).value();
    };
    ASSERT_TRUE(SpinUntil([&] { return !rows().empty() && rows().front().ended.isValid(); }, 5000))
        << JournalLines(home).join("\n").toStdString();
    const std::vector<CallRow> found = rows();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ending, QStringLiteral("elsewhere"));
    EXPECT_EQ(found[0].lineKind, QStringLiteral("sip"));
    EXPECT_EQ(found[0].number, QStringLiteral("5550188"));
    EXPECT_EQ(found[0].callerName, QStringLiteral("Tom"));
    EXPECT_TRUE(found[0].file.isEmpty());
    EXPECT_TRUE(found[0].kind.isEmpty());
    EXPECT_TRUE(Recordings(home).isEmpty());
}
