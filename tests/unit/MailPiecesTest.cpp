/*
 * Tests the parts a mail passes through on its way out, each alone and without a server. Settings
 * are read, split into addresses and judged usable or not; texts and names become header lines;
 * the outbox keeps mails on disk, with a copy of their recording, until they are removed. The
 * header tests share one rule, that no text may carry a line break into a header, and they read
 * encoded words back with DecodeWords().
 */
#include "base/SettingsStore.h"
#include "messages/MailSettings.h"
#include "messages/Outbox.h"
#include "messages/OutgoingMail.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Undoes EncodedWords(): drops the 10 characters in front and the 2 behind, then joins the bytes
// of all words and reads them as UTF-8. A word may have 75 characters, which leaves room for 60 of
// base64, or 45 bytes, so longer texts need several. An empty text must still give one word, since
// splitting nothing yields one empty piece, which fails the check.
QString DecodeWords(const QByteArray& words)
{
    QByteArray bytes;
    for (const QByteArray& w : words.split(' ')) {
        EXPECT_TRUE(w.startsWith("=?UTF-8?B?") && w.endsWith("?=")) << w.toStdString();
        EXPECT_LE(w.size(), 75);
        bytes += QByteArray::fromBase64(w.mid(10, w.size() - 12));
    }
    return QString::fromUtf8(bytes);
}

TEST(MailPieces, EncodedWordsCarryAnyTextAndNoLineBreak)
{
    const QString texts[] = {
        QStringLiteral("Message from ALICE SMITH (5551234)"),
        QStringLiteral("EVE\r\nBcc: spy@evil.example"),
        QString::fromUtf8("留言来自 王小明 (5551234) 😀 ") + QString(100, u'x'),
        QString(),
    };
    for (const QString& text : texts) {
        const QByteArray words = EncodedWords(text);
        EXPECT_FALSE(words.contains('\r') || words.contains('\n'));
        EXPECT_EQ(DecodeWords(words), text);
    }
}

// The break in the subject has to vanish into the base64, or its second line would become a header
// of its own. Only the beginnings of Date and Message-ID are compared; what follows them is left
// open.
TEST(MailPieces, HeadersPutTheSubjectOnlyAsEncodedWords)
{
    OutgoingMail mail;
    mail.id = QStringLiteral("20261216-140305-abc");
    mail.created = QDateTime(QDate(2026, 12, 16), QTime(14, 3, 5));
    mail.subject = QStringLiteral("Message from EVE\r\nBcc: spy@evil");
    const QList<QByteArray> headers = MailHeaders(mail, QStringLiteral("p@example.org"),
                                                  {QStringLiteral("a@b"), QStringLiteral("c@d")});
    ASSERT_EQ(headers.size(), 5);
    EXPECT_EQ(headers[0], "From: p@example.org");
    EXPECT_EQ(headers[1], "To: a@b, c@d");
    EXPECT_TRUE(headers[2].startsWith("Subject: =?UTF-8?B?"));
    EXPECT_TRUE(headers[3].startsWith("Date: 16 Dec 2026 14:03:05 "));
    EXPECT_TRUE(headers[4].startsWith("Message-ID: <20261216-140305-abc@"));
    for (const QByteArray& h : headers)
        EXPECT_FALSE(h.contains('\n') || h.contains('\r'));
    // The name is given twice: plain, with "_" for what is not ASCII, and in full as
    // percent-encoded UTF-8, where 王 is the three bytes E7 8E 8B.
    EXPECT_EQ(AttachmentDisposition(QString::fromUtf8("Message from 王 1.mp3")),
              "Content-Disposition: attachment; filename=\"Message from _ 1.mp3\"; "
              "filename*=UTF-8''Message%20from%20%E7%8E%8B%201.mp3");
}

// A name in ASCII passes unchanged, quotes included. Otherwise its quotes and backslashes are
// taken off first, and only the name is encoded, not the mailbox in angle brackets. The last name
// has 16 characters of three bytes and a blank, 49 bytes, so one word of 45 does not hold it.
TEST(MailPieces, AnAddressNamedOutsideAsciiCarriesItsNameAsEncodedWords)
{
    struct Case {
        const char* address;
        const char* name; // encoded, or nullptr: as given
        const char* mailbox;
    };
    const Case cases[] = {
        {"p@example.org", nullptr, ""},
        {"Parlowin <p@example.org>", nullptr, ""},
        {"\"Smith, Ann\" <p@example.org>", nullptr, ""},
        {"Jörg Müller <p@example.org>", "Jörg Müller", "<p@example.org>"},
        {"\"Müller, \\\"Jörg\\\"\" <p@example.org>", "Müller, \"Jörg\"", "<p@example.org>"},
        {"留言 王小明的电话录音机和留言信箱 <p@example.org>", "留言 王小明的电话录音机和留言信箱",
         "<p@example.org>"},
    };
    for (const Case& c : cases) {
        const QString address = QString::fromUtf8(c.address);
        const QByteArray text = MailboxHeaderText(address);
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char b) {
            return b > 0x1F && b < 0x7F;
        })) << text.constData();
        if (!c.name) {
            EXPECT_EQ(text, address.toUtf8());
            continue;
        }
        const qsizetype open = text.lastIndexOf(" <");
        EXPECT_EQ(DecodeWords(text.left(open)), QString::fromUtf8(c.name)) << c.address;
        EXPECT_EQ(text.mid(open + 1), c.mailbox);
    }
}

TEST(MailPieces, SettingsReadAsTheContractSaysAndThePasswordFileIsPrivate)
{
    TempHome home;
    QDir().mkpath(home.config());
    SettingsStore settings(home.config() + "/p.ini", home.data() + "/settings.txt");
    EXPECT_FALSE(ReadMailSettings(settings).enabled()) << "no Server, no mail";
    EXPECT_EQ(ReadNotifyWhat(settings), NotifyWhat::Messages);

    // Section and key are in lower case here and must still be found.
    settings.WriteSetting("mail", "server", "smtps://mail.example.org:465");
    settings.WriteSetting("Mail", "From", "p@example.org");
    // Addresses are parted at semicolons and trimmed, and empty pieces are dropped, which leaves
    // two.
    settings.WriteSetting("Mail", "To", " a@b ;c@d;; ");
    settings.WriteSetting("Mail", "Password", "pw");
    settings.WriteSetting("Mail", "What", "ALL");
    settings.WriteSetting("Notify", "What", "none");
    const MailSettings m = ReadMailSettings(settings);
    EXPECT_TRUE(m.enabled());
    EXPECT_EQ(m.to, QStringList({"a@b", "c@d"}));
    EXPECT_TRUE(m.everyRecording);
    EXPECT_EQ(ReadNotifyWhat(settings), NotifyWhat::None);
    EXPECT_EQ(MailSettingsProblem(m), QString());
    // The file holds the mail password, so group and others may have no right to it at all.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(settings.settingsPath()) & others, QFile::Permissions());
    EXPECT_TRUE(QFile::permissions(settings.settingsPath()) & QFile::ReadOwner);

    WriteMailSettings(settings, m);
    settings.WriteSetting("Config", "Other", "1");
    EXPECT_EQ(QFile::permissions(settings.settingsPath()) & others, QFile::Permissions())
        << "a rewrite keeps the file private";

    struct Case {
        QString server, from, to;
        bool usable;
    } cases[] = {
        {"smtp://h:25", "a@b", "c@d", true}, {"smtps://h:465", "a@b", "c@d", true},
        {"http://h", "a@b", "c@d", false},   {"smtp://h:25", "", "c@d", false},
        {"smtp://h:25", "a@b", "", false},   {"smtp://h:25", "a@b\r\nBcc: x", "c@d", false},
    };
    // An address with a line break is refused here already, before it could reach a header. Of the
    // schemes tried, smtp and smtps pass and http does not.
    for (const Case& c : cases) {
        MailSettings s;
        s.server = c.server;
        s.from = c.from;
        s.to = SplitAddresses(c.to);
        EXPECT_EQ(MailSettingsProblem(s).isEmpty(), c.usable) << c.server.toStdString();
    }
}

TEST(MailPieces, OutboxKeepsItsOwnCopyAndForgetsWhatWasSent)
{
    QTemporaryDir dir;
    const QString recording = dir.filePath("A2026-12-16~14-03-05~5551234.wav");
    WriteAll(recording, "RIFF recording bytes");
    Outbox outbox(dir.filePath("Outbox"));
    OutgoingMail first;
    first.created = QDateTime(QDate(2026, 12, 16), QTime(14, 3, 5));
    first.subject = "one";
    first.body = "body\n";
    first.attachmentName = "Message from 5551234 2026-12-16 14-03.mp3";
    ASSERT_TRUE(outbox.add(first, recording).ok());
    OutgoingMail second = first;
    // A minute younger than the first, this mail must come behind it in pending(). It is added
    // without a recording and so has no copy.
    second.created = first.created.addSecs(60);
    second.subject = "two";
    ASSERT_TRUE(outbox.add(second, {}).ok());
    // From here on only the outbox's copy can supply the bytes.
    ASSERT_TRUE(QFile::remove(recording));

    auto pending = outbox.pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].subject, "one");
    EXPECT_EQ(pending[0].body, "body\n");
    EXPECT_EQ(pending[0].attachmentName, first.attachmentName);
    EXPECT_EQ(ReadAll(outbox.copyPath(pending[0])), "RIFF recording bytes");
    EXPECT_TRUE(pending[1].recordingCopy.isEmpty());

    outbox.remove(pending[0]);
    pending = outbox.pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].subject, "two");
    // The first mail and its copy are both gone; the one file left belongs to the second mail.
    EXPECT_EQ(QDir(outbox.folder()).entryList(QDir::Files).size(), 1);

    // A crash between the copy and the mail leaves a copy alone: it goes.
    WriteAll(outbox.folder() + "/orphan.wav", "x");
    WriteAll(outbox.folder() + "/torn.mail", "{not json");
    // The call to pending() does the clearing itself, so the check for the orphan has to follow
    // it. A mail that cannot be parsed is passed over and does not hold up the others.
    EXPECT_EQ(outbox.pending().size(), 1u);
    EXPECT_FALSE(QFile::exists(outbox.folder() + "/orphan.wav"));
}

} // namespace
