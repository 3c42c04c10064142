// A message left on a simulated line, through the real program in real time:
// the desktop is told (a stand-in notification service on a private session
// bus) and the mail with the message as MP3 reaches a real mail server.
#include "audio/AudioFileDecoder.h"
#include "dialer/PhoneBook.h"
#include "tests/support/CalibratedSettings.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/StandInNotifications.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

TEST(MessagesE2E, AMessageIsNotifiedAndMailedAsAPersonSetItUp)
{
    TestApplication app;
    TempHome home;
    SmtpTestServer server("alice", "secret");
    ASSERT_TRUE(server.running());
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    StandInNotifications service;
    ASSERT_TRUE(service.serveOn(bus.connect(QStringLiteral("standin"))));
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address);

    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(CalibratedSettings(home, 1) + "[Mail]\nServer=" + server.url().toUtf8() +
                      "\nFrom=p@example.org\nTo=me@example.org\nUser=alice\nPassword=secret\n");
    QDir().mkpath(home.data());
    WriteAll(home.data() + "/PhoneBook.txt",
             PhoneBookEntry::make("ALICE SMITH", "5550188").toRecord());
    QFile::copy(DemoFile("Greeting.wav"), home.data() + "/Greeting.wav");
    // Answered after four rings, the greeting and the tone; the caller speaks
    // and hangs up at 25 s; the program ends at 32 s.
    const QString script = run.writeScenario("message.scn", "1000 0 ring count=10 interval=2000\n"
                                                            "1500 0 callerid number=5550188\n"
                                                            "15500 0 audio file=" +
                                                                ScenarioDemoFile("message.wav") +
                                                                "\n"
                                                                "25000 0 hangup\n"
                                                                "32000 quit\n");
    ASSERT_TRUE(run.start(script));
    const auto served = [&] {
        QCoreApplication::processEvents();
        return !run.running();
    };
    ASSERT_TRUE(run.waitFor(served, 90000)) << run.standardError().toStdString();
    qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
    EXPECT_EQ(run.exitCode(), 0) << run.standardError().toStdString();

    ASSERT_EQ(service.calls.size(), 1u) << run.journal().join('\n').toStdString();
    EXPECT_EQ(service.calls[0].summary, "New message from ALICE SMITH (5550188)");
    EXPECT_TRUE(service.calls[0].body.startsWith("Line: 0 · "));
    EXPECT_EQ(service.calls[0].actions, QStringList({"play", "Play", "call-back", "Call back"}));

    ASSERT_TRUE(server.waitForMails(1, 5000)) << run.journal().join('\n').toStdString();
    const auto mail = server.mails().front();
    EXPECT_EQ(mail.info["subject"].toString(), "Message from ALICE SMITH (5550188)");
    const auto heard = DecodeToPcm8kMono(mail.attachmentPath);
    ASSERT_TRUE(heard.ok()) << heard.error().toStdString();
    EXPECT_GT(heard.value().size(), 8000u * 5);
    EXPECT_TRUE(QDir(home.data() + "/Outbox").entryList(QDir::Files).isEmpty());
}
