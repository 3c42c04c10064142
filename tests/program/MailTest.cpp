// Messages by mail through the assembled program, in process on the fake clock,
// against a real mail server on 127.0.0.1: what the mail holds, a server that is
// down until the next start, a wrong password, and a server that never answers.
#include "tests/support/CalibratedSettings.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/SpinUntil.h"

#include "audio/AudioFileDecoder.h"
#include "audio/SpeechQuality.h"
#include "dialer/PhoneBook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

constexpr int kMailWaitMs = 30000;

// The demonstration's two calls: a call picked up on an extension (5550123),
// then a message left by 5550188.
struct MailRun {
    ProgramFixture f;

    void setUp(const QString& server, const QString& what = "messages",
               const QByteArray& password = "secret",
               const QString& caller = QStringLiteral("ALICE SMITH"))
    {
        QByteArray ini = CalibratedSettings(f.home, 1, 4);
        ini += "[Mail]\nServer=" + server.toUtf8() +
               "\nFrom=Parlowin <parlowin@example.org>\nTo=me@example.org; other@example.org\n"
               "User=alice\nPassword=" +
               password + "\nWhat=" + what.toUtf8() + "\n";
        WriteAll(f.home.settingsFile(), ini);
        QDir().mkpath(f.home.data());
        WriteAll(f.home.data() + "/PhoneBook.txt",
                 SerializePhoneBook({PhoneBookEntry::make(caller, "5550188")}));
        QFile::copy(DemoFile("Greeting.wav"), f.home.data() + "/Greeting.wav");
    }

    bool runDemo(const std::function<void(Program&)>& beforeCalls = {})
    {
        const QString script = f.writeScenario("demo.scn", ReadAll(DemoFile("demo.scn")));
        if (!f.start(script))
            return false;
        if (beforeCalls)
            beforeCalls(*f.program);
        return f.runUntilEnded();
    }

    Mailer& mailer() { return f.program->messages->mailer; }
    QString answered() const { return f.recordings().filter(QRegularExpression("^A")).value(0); }
    // The journal as the status list holds it: a mail may be tried after Exit
    // has closed the day's file.
    QStringList mailJournal() const
    {
        return f.program->journal.lines().filter(QRegularExpression("[Mm]ail"));
    }
};

TEST(Mail, AMessageIsMailedWithItsCallerItsCallAndAnMp3OfTheRecording)
{
    SmtpTestServer server("alice", "secret");
    ASSERT_TRUE(server.running());
    MailRun run;
    run.setUp(server.url());
    ASSERT_TRUE(run.runDemo());
    ASSERT_TRUE(server.waitForMails(1, kMailWaitMs));
    ASSERT_TRUE(SpinUntil([&] { return !run.mailer().busy(); }, kMailWaitMs));
    // Only the message: What=messages leaves the picked-up call out.
    const auto mails = server.mails();
    ASSERT_EQ(mails.size(), 1u);
    const QJsonObject info = mails[0].info;
    EXPECT_EQ(info["subject"].toString(), "Message from ALICE SMITH (5550188)");
    EXPECT_EQ(info["mail_from"].toString(), "parlowin@example.org");
    EXPECT_EQ(info["rcpt_tos"].toArray().size(), 2);
    EXPECT_EQ(info["from"].toString(), "Parlowin <parlowin@example.org>");
    const QString body = info["body"].toString();
    EXPECT_TRUE(body.contains("Line: 0")) << body.toStdString();
    EXPECT_TRUE(body.contains("Date and time: 2001-09-06 10:")) << body.toStdString();
    EXPECT_TRUE(body.contains(QRegularExpression("Length: \\d+ s"))) << body.toStdString();
    EXPECT_TRUE(body.contains("CallerID:5550188")) << body.toStdString();
    EXPECT_FALSE(body.contains("5550123")) << "the other call's lines";
    EXPECT_FALSE(QString::fromUtf8(mails[0].raw).contains("secret")) << "the password";
    EXPECT_TRUE(info["attachment_name"].toString().startsWith(
        "Message from ALICE SMITH 5550188 2001-09-06 "));
    EXPECT_TRUE(info["attachment_name"].toString().endsWith(".mp3"));
    EXPECT_EQ(info["attachment_type"].toString(), "audio/mpeg");

    // The attachment is the message: FFmpeg decodes it to what the recording holds.
    const auto reference = DecodeToPcm8kMono(run.f.recording(run.answered()));
    ASSERT_TRUE(reference.ok());
    const auto heard = DecodeToPcm8kMono(mails[0].attachmentPath);
    ASSERT_TRUE(heard.ok()) << heard.error().toStdString();
    EXPECT_NEAR(double(heard.value().size()), double(reference.value().size()), 8000 * 0.15);
    const int lag = speechquality::findAlignment(reference.value(), heard.value(), 2000);
    EXPECT_GT(speechquality::measure(reference.value(), heard.value(), lag).snrDb, 8.0);

    EXPECT_EQ(run.mailer().waiting(), 0u);
    EXPECT_TRUE(run.mailJournal().isEmpty()) << run.mailJournal().join('\n').toStdString();
}

// A caller's identity reaches a header only as encoded words: a name holding a
// line break and "Bcc:" adds no header and no recipient.
TEST(Mail, ACallerNameCannotAddHeadersOrRecipients)
{
    SmtpTestServer server("alice", "secret");
    ASSERT_TRUE(server.running());
    const QString names[] = {QStringLiteral("EVE\r\nBcc: spy@evil"),
                             QStringLiteral("X\nTo: spy@evil"),
                             QString::fromUtf8("王小明\r\nBcc:a@b")};
    for (const QString& name : names) {
        MailRun run;
        run.setUp(server.url(), "messages", "secret", name);
        const std::size_t before = server.mails().size();
        ASSERT_TRUE(run.runDemo());
        ASSERT_TRUE(server.waitForMails(before + 1, kMailWaitMs));
        const auto mail = server.mails().back();
        EXPECT_TRUE(mail.info["bcc"].toArray().isEmpty());
        EXPECT_EQ(mail.info["rcpt_tos"].toArray().size(), 2);
        EXPECT_EQ(mail.info["to"].toString(), "me@example.org, other@example.org");
        EXPECT_TRUE(mail.info["subject"].toString().contains("5550188"));
        EXPECT_FALSE(
            QRegularExpression("(^|\\n)(Bcc|To: spy)", QRegularExpression::CaseInsensitiveOption)
                .match(QString::fromUtf8(mail.raw))
                .hasMatch());
        ASSERT_TRUE(SpinUntil([&] { return !run.mailer().busy(); }, kMailWaitMs));
    }
}

// A sender or recipient named in letters outside ASCII reaches the headers as
// encoded words, which a mail reader decodes back to the name; the headers
// stay ASCII.
TEST(Mail, NamesOutsideAsciiInFromAndToAreEncodedWords)
{
    SmtpTestServer server("alice", "secret");
    ASSERT_TRUE(server.running());
    struct Case {
        const char* from;
        const char* to;
        const char* fromRead; // as the reader decodes them
        const char* toRead;
    };
    const Case cases[] = {
        {"Jörg Müller <parlowin@example.org>", "李雷 <me@example.org>; other@example.org",
         "Jörg Müller <parlowin@example.org>", "李雷 <me@example.org>, other@example.org"},
        {"\"Müller, Jörg\" <parlowin@example.org>",
         "Ann <me@example.org>; 韓梅梅 <other@example.org>",
         "\"Müller, Jörg\" <parlowin@example.org>",
         "Ann <me@example.org>, 韓梅梅 <other@example.org>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        MailRun run;
        run.setUp(server.url());
        QString ini = run.f.settingsText();
        ini.replace(QRegularExpression("\nFrom=[^\n]*"), "\nFrom=" + QString::fromUtf8(c.from));
        ini.replace(QRegularExpression("\nTo=[^\n]*"), "\nTo=" + QString::fromUtf8(c.to));
        WriteAll(run.f.home.settingsFile(), ini.toUtf8());
        const std::size_t before = server.mails().size();
        ASSERT_TRUE(run.runDemo());
        ASSERT_TRUE(server.waitForMails(before + 1, kMailWaitMs));
        ASSERT_TRUE(SpinUntil([&] { return !run.mailer().busy(); }, kMailWaitMs));
        const auto mail = server.mails().back();
        EXPECT_EQ(mail.info["from"].toString(), QString::fromUtf8(c.fromRead));
        EXPECT_EQ(mail.info["to"].toString(), QString::fromUtf8(c.toRead));
        EXPECT_EQ(mail.info["mail_from"].toString(), "parlowin@example.org");
        EXPECT_EQ(mail.info["rcpt_tos"].toArray().size(), 2);
        const QByteArray head = mail.raw.left(mail.raw.indexOf("\r\n\r\n"));
        EXPECT_TRUE(std::all_of(head.begin(), head.end(), [](char b) {
            return static_cast<unsigned char>(b) < 0x80;
        })) << head.constData();
        EXPECT_TRUE(QRegularExpression("(^|\\n)From: =\\?UTF-8\\?B\\?")
                        .match(QString::fromLatin1(head))
                        .hasMatch())
            << head.constData();
    }
}

// The server is down during the call: the mail waits in the outbox, the journal
// says so once; the recording is deleted; at the next start the server is up
// and the mail goes, from the outbox's copy, once, and a third start sends nothing.
TEST(Mail, AMailWaitsForAServerThatIsDownAndGoesOnceAtTheNextStart)
{
    MailRun run;
    run.setUp(QStringLiteral("smtp://127.0.0.1:%1").arg(ClosedPort()));
    ASSERT_TRUE(run.runDemo());
    ASSERT_TRUE(SpinUntil([&] { return !run.mailer().busy(); }, kMailWaitMs));
    EXPECT_EQ(run.mailer().waiting(), 1u);
    // Retries at growing intervals, and the journal says it once.
    for (int retry = 0; retry < 3; ++retry) {
        run.f.clock.advance(Mailer::kRetryMs[retry] + 10);
        ASSERT_TRUE(SpinUntil([&] { return !run.mailer().busy(); }, kMailWaitMs));
    }
    const QStringList waits = run.mailJournal();
    ASSERT_EQ(waits.size(), 1) << waits.join('\n').toStdString();
    EXPECT_TRUE(waits[0].startsWith("Mail could not be sent; it waits in the outbox:"));
    EXPECT_TRUE(waits[0].contains("connect", Qt::CaseInsensitive)) << waits[0].toStdString();
    const QString answered = run.answered();
    run.f.stop();
    ASSERT_TRUE(QFile::remove(run.f.recording(answered)));

    SmtpTestServer server("alice", "secret");
    ASSERT_TRUE(server.running());
    ProgramFixture& f = run.f;
    QString ini = f.settingsText();
    ini.replace(QRegularExpression("Server=[^\\n]*"), "Server=" + server.url());
    WriteAll(f.home.settingsFile(), ini.toUtf8());
    ASSERT_TRUE(f.start());
    ASSERT_TRUE(server.waitForMails(1, kMailWaitMs));
    ASSERT_TRUE(SpinUntil([&] { return !run.mailer().busy(); }, kMailWaitMs));
    EXPECT_EQ(run.mailer().waiting(), 0u);
    EXPECT_FALSE(server.mails()[0].attachment.isEmpty());
    EXPECT_EQ(run.mailJournal().filter(QRegularExpression("^Waiting mails sent: 1 ")).size(), 1)
        << run.mailJournal().join('\n').toStdString();
    f.stop();
    ASSERT_TRUE(f.start());
    SpinUntil([] { return false; }, 1000);
    f.stop();
    EXPECT_EQ(server.mails().size(), 1u);
}

TEST(Mail, AWrongPasswordIsJournaledWithTheServersReplyAndTheMailWaits)
{
    SmtpTestServer server("alice", "secret");
    ASSERT_TRUE(server.running());
    MailRun run;
    run.setUp(server.url(), "messages", "wrong");
    ASSERT_TRUE(run.runDemo());
    ASSERT_TRUE(SpinUntil([&] { return run.mailJournal().size() == 1; }, kMailWaitMs));
    ASSERT_TRUE(SpinUntil([&] { return !run.mailer().busy(); }, kMailWaitMs));
    const QString line = run.mailJournal().value(0);
    EXPECT_TRUE(line.contains("535")) << line.toStdString();
    EXPECT_FALSE(line.contains("wrong")) << "the password";
    EXPECT_EQ(run.mailer().waiting(), 1u);
    EXPECT_TRUE(server.mails().empty());
}

// A server that takes the connection and never says a word: the try ends
// within its bound, every call of the run is recorded as without mail, and
// the run ends on time.
TEST(Mail, AServerThatNeverAnswersHoldsNothingUp)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    MailRun run;
    run.setUp(QStringLiteral("smtp://127.0.0.1:%1").arg(silent.serverPort()), "all");
    ASSERT_TRUE(run.runDemo([](Program& p) {
        p.messages->mailer.limits.reply = std::chrono::milliseconds(1000);
        p.messages->mailer.limits.total = std::chrono::milliseconds(3000);
    }));
    EXPECT_EQ(run.f.recordings().size(), 2u);
    EXPECT_TRUE(run.f.messages.empty());
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(SpinUntil([&] { return run.mailJournal().size() == 1; }, 10000));
    EXPECT_LT(t.elapsed(), 8000);
    EXPECT_TRUE(run.mailJournal()[0].contains("timeout", Qt::CaseInsensitive) ||
                run.mailJournal()[0].contains("timed out", Qt::CaseInsensitive))
        << run.mailJournal()[0].toStdString();
    // Both recordings wait.
    ASSERT_TRUE(SpinUntil([&] { return !run.mailer().busy(); }, 10000));
    EXPECT_EQ(run.mailer().waiting(), 2u);
}

// Leaving while a transfer waits on such a server does not wait for it.
TEST(Mail, ExitDoesNotWaitForAServerThatNeverAnswers)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    MailRun run;
    run.setUp(QStringLiteral("smtp://127.0.0.1:%1").arg(silent.serverPort()));
    ASSERT_TRUE(run.runDemo());
    ASSERT_TRUE(run.mailer().busy());
    QElapsedTimer t;
    t.start();
    run.f.stop();
    EXPECT_LT(t.elapsed(), 3000);
    ASSERT_TRUE(run.f.start());
    EXPECT_EQ(run.mailer().waiting(), 1u) << "kept for the next try";
}

// Two lines' calls at once, and a caller whose phone-book name reads like a
// line's ring: each mail carries the journal lines of its own call only.
TEST(Mail, EachMailCarriesItsOwnCallsJournalLinesWhenCallsOverlap)
{
    ProgramFixture f;
    QByteArray ini = CalibratedSettings(f.home, 2, 4);
    ini += "[Mail]\nServer=smtp://127.0.0.1:" + QByteArray::number(ClosedPort()) +
           "\nFrom=parlowin@example.org\nTo=me@example.org\nWhat=all\n";
    WriteAll(f.home.settingsFile(), ini);
    QDir().mkpath(f.home.data());
    WriteAll(f.home.data() + "/PhoneBook.txt",
             SerializePhoneBook({PhoneBookEntry::make("Line1Ring... Smith", "5550188"),
                                 PhoneBookEntry::make("BOB", "5550177")}));
    QFile::copy(DemoFile("Greeting.wav"), f.home.data() + "/Greeting.wav");
    const QString script =
        f.writeScenario("two.scn", "device 0 name=\"Simulated voice line 0\" modes=12\n"
                                   "device 1 name=\"Simulated voice line 1\" modes=12\n"
                                   "500 0 audio file=caller-speech.wav\n"
                                   "500 1 audio file=message.wav\n"
                                   "700 1 ring count=10 interval=2000\n"
                                   "1000 0 ring count=10 interval=2000\n"
                                   "1200 1 callerid number=5550177\n"
                                   "1500 0 callerid number=5550188\n"
                                   "24000 1 hangup\n"
                                   "26000 0 hangup\n"
                                   "32000 quit\n");
    ASSERT_TRUE(f.start(script));
    ASSERT_TRUE(f.runUntilEnded());
    ASSERT_TRUE(SpinUntil([&] { return !f.program->messages->mailer.busy(); }, kMailWaitMs));
    const std::vector<OutgoingMail> mails = f.program->messages->mailer.outbox().pending();
    ASSERT_EQ(mails.size(), 2u);

    struct Case {
        const char* number;
        QStringList has; // among the mail's journal lines, once each
        QRegularExpression none;
    };
    const Case cases[] = {
        {"5550188",
         {"Line0Ring...", "CallerID:5550188", "Line1Ring... Smith"},
         QRegularExpression("^(Line1(?!Ring\\.\\.\\. Smith)|CallerID:5550177|BOB)")},
        {"5550177",
         {"Line1Ring...", "CallerID:5550177", "BOB"},
         QRegularExpression("^(Line0|CallerID:5550188|Line1Ring\\.\\.\\. Smith)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const auto mail = std::find_if(mails.begin(), mails.end(), [&](const OutgoingMail& m) {
            return m.subject.contains(QString::fromLatin1(c.number));
        });
        ASSERT_NE(mail, mails.end());
        const QStringList body = mail->body.split('\n');
        const QStringList journal = body.mid(body.indexOf("Journal:") + 1);
        // Each journal line ends in its time.
        for (const QString& line : c.has)
            EXPECT_EQ(journal
                          .filter(QRegularExpression('^' + QRegularExpression::escape(line) +
                                                     " \\d\\d:\\d\\d:\\d\\d$"))
                          .size(),
                      1)
                << mail->body.toStdString();
        EXPECT_TRUE(journal.filter(c.none).isEmpty()) << mail->body.toStdString();
    }
}

} // namespace
