// Setup's Messages page against a real mail server on 127.0.0.1, and "Save as"
// of the browse window and the main window's lists in the phone-friendly format.
#include "app/Startup.h"
#include "app/frmMain.h"
#include "audio/AudioFileDecoder.h"
#include "audio/PhoneAudio.h"
#include "base/SettingsStore.h"
#include "messages/Mailer.h"
#include "messages/RemoteAccess.h"
#include "messages/frmMessages.h"
#include "playback/frmBrows.h"
#include "playback/gui/SaveAsPhoneAudio.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/FakeMediaPlayer.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TrueSpeechFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The order of the members matters: the page is built from the mailer, and both need core from the
// base class.
struct MessagesPage : CoreFixture {
    Mailer mailer{core, home.data() + "/Outbox"};
    frmMessages page{core, mailer};

    // The two addresses are typed with extra spaces after the semicolon on purpose; the tests
    // expect them tidied, both in the result text and in the stored setting.
    void fill(const QString& server, const QString& password)
    {
        page.txtServer->setText(server);
        page.txtFrom->setText("Parlowin <p@example.org>");
        page.txtTo->setText("me@example.org;  you@example.org");
        page.txtUser->setText("alice");
        page.txtPassword->setText(password);
    }
    // Runs one test mail to its end and returns the result. The old text is cleared first so it
    // cannot pass for the new one, and the button being enabled again is the sign that the mailer
    // is done. It suits only input that starts a real attempt, since the button must be disabled
    // directly after the click.
    QString test()
    {
        page.lblTest->clear();
        page.cmdTest->click();
        EXPECT_FALSE(page.cmdTest->isEnabled()) << "one test at a time";
        EXPECT_TRUE(SpinUntil([&] { return page.cmdTest->isEnabled(); }, 20000));
        return page.lblTest->text();
    }
};

TEST(frmMessages, TheTestMailSaysWhatHappened)
{
    SmtpTestServer server("alice", "secret");
    ASSERT_TRUE(server.running());
    MessagesPage m;
    EXPECT_EQ(m.page.txtPassword->echoMode(), QLineEdit::Password);

    m.fill(server.url(), "secret");
    EXPECT_EQ(m.test(), "The test mail was sent to me@example.org, you@example.org");
    ASSERT_TRUE(server.waitForMails(1, 5000));
    EXPECT_EQ(server.mails()[0].info["subject"].toString(), "Parlowin test mail");
    EXPECT_EQ(server.mails()[0].info["rcpt_tos"].toArray().size(), 2);

    // 535 is the SMTP reply for a failed login. The message passes on the server's reply but must
    // not contain the password that was tried.
    m.fill(server.url(), "wrong");
    const QString refused = m.test();
    EXPECT_TRUE(refused.startsWith("The test mail was not sent: 535")) << refused.toStdString();
    EXPECT_FALSE(refused.contains("wrong"));

    m.fill(QStringLiteral("smtp://127.0.0.1:%1").arg(ClosedPort()), "secret");
    const QString down = m.test();
    // Only the start is compared, because the reason for a refused connection is worded elsewhere.
    EXPECT_TRUE(down.startsWith("The test mail was not sent: ")) << down.toStdString();

    // An address that is not a mail server's is refused before any attempt, so the button is
    // clicked directly here and not through test().
    m.fill("http://example.org", "secret");
    m.page.cmdTest->click();
    EXPECT_TRUE(m.page.lblTest->text().contains("smtp://")) << "said at once";
    // Of the four tries only the first delivered a mail.
    EXPECT_EQ(server.mails().size(), 1u);
    EXPECT_TRUE(m.messages.empty()) << "no message box";
}

TEST(frmMessages, SaveStoresTheContractKeysAndKeepsThePasswordPrivate)
{
    MessagesPage m;
    m.fill("smtps://smtp.example.org:465", "p4ss");
    // Index 1 of the mail box is stored as "all" and index 2 of the notify box as "none";
    // reordering the entries would change what is saved.
    m.page.cboMail->setCurrentIndex(1);
    m.page.cboNotify->setCurrentIndex(2);
    m.page.findChild<QPushButton*>("cmdSave")->click();
    EXPECT_EQ(m.settings.ReadSetting("Mail", "Server"), "smtps://smtp.example.org:465");
    EXPECT_EQ(m.settings.ReadSetting("Mail", "To"), "me@example.org;you@example.org");
    EXPECT_EQ(m.settings.ReadSetting("Mail", "Password"), "p4ss");
    EXPECT_EQ(m.settings.ReadSetting("Mail", "What"), "all");
    EXPECT_EQ(m.settings.ReadSetting("Notify", "What"), "none");
    // Masks out the bits for group and others; none of them may be set on the file that holds the
    // password.
    EXPECT_EQ(QFile::permissions(m.settings.settingsPath()) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // The password can be read back through the settings, yet it must not turn up in settings.txt
    // or in the journal.
    EXPECT_FALSE(ReadAll(m.home.data() + "/settings.txt").contains("p4ss"));
    EXPECT_TRUE(m.core.journal.lines().filter("p4ss").isEmpty());

    // Opened again, the page shows what was stored, the password as dots.
    frmMessages again(m.core, m.mailer);
    EXPECT_EQ(again.txtServer->text(), "smtps://smtp.example.org:465");
    EXPECT_EQ(again.cboMail->currentIndex(), 1);
    EXPECT_EQ(again.cboNotify->currentIndex(), 2);
    EXPECT_EQ(again.txtPassword->echoMode(), QLineEdit::Password);
}

TEST(frmMessages, TheTollSaverBoxStoresRemoteTollSaver)
{
    MessagesPage m;
    EXPECT_FALSE(m.page.chkTollSaver->isChecked());
    m.page.chkTollSaver->setChecked(true);
    m.page.findChild<QPushButton*>("cmdSave")->click();
    EXPECT_EQ(m.settings.ReadSetting("Remote", "TollSaver"), "1");

    frmMessages again(m.core, m.mailer);
    EXPECT_TRUE(again.chkTollSaver->isChecked());
    // Clearing the box has to write "0" over the stored "1"; a page that saved only ticked boxes
    // would leave it on.
    again.chkTollSaver->setChecked(false);
    again.findChild<QPushButton*>("cmdSave")->click();
    EXPECT_EQ(m.settings.ReadSetting("Remote", "TollSaver"), "0");
}

// Provides one recording in a folder and answers the "Save as" question without a dialog. A test
// sets target to choose the answer and reads proposed to see what the user would have been
// offered.
struct SaveAsFixture : CoreFixture {
    SaveAsFixture()
    {
        folder = home.data() + "/waveFiles";
        QDir().mkpath(folder);
        const auto speech = DecodeToPcm8kMono(DemoFile("message.wav"));
        // Not an ASSERT, because GoogleTest's fatal checks cannot be used in a constructor.
        EXPECT_TRUE(speech.ok());
        WriteTrueSpeechRecording(folder + "/" + kName, speech.value());
        // AskSaveTarget is shared by the whole program and the new function points into this
        // fixture. The destructor has to clear it, or a later test would call into a destroyed
        // object.
        AskSaveTarget() = [this](QWidget*, const QString& p) {
            proposed = p;
            return target;
        };
    }
    ~SaveAsFixture() { AskSaveTarget() = {}; }

    // The name carries date, time and caller. It becomes "Message from 5551234 2001-09-06
    // 10-00.mp3": the seconds are dropped.
    static inline const QString kName = QStringLiteral("A2001-09-06~10-00-00~5551234.wav");
    QString folder;
    QString proposed;
    // Empty means that the user cancelled, which is also the state a new fixture starts in.
    QString target;
};

TEST(SaveAs, TheBrowseWindowSavesTheChosenRecordingAsMp3)
{
    SaveAsFixture f;
    FakeMediaPlayer device(f.clock);
    f.settings.WriteSetting("Config", "SaveFile", f.folder + "/");
    frmBrows browser(f.core, device, nullptr);
    browser.setFolder(f.folder);
    ASSERT_EQ(browser.File1->count(), 1);
    browser.File1->setCurrentRow(0);

    f.target = f.home.root() + "/saved.mp3";
    browser.mmuSaveAs_Click();
    EXPECT_TRUE(f.proposed.endsWith("/Message from 5551234 2001-09-06 10-00.mp3"))
        << f.proposed.toStdString();
    const auto saved = DecodeToPcm8kMono(f.target);
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    const auto recorded = DecodeToPcm8kMono(f.folder + "/" + f.kName);
    ASSERT_TRUE(recorded.ok());
    // MP3 works in fixed frames and pads the sound, so the lengths may differ by up to 1200
    // samples, which is 0.15 s.
    EXPECT_NEAR(double(saved.value().size()), double(recorded.value().size()), 8000 * 0.15);
    EXPECT_TRUE(f.messages.empty());

    // Cancelled: nothing written; unwritable: said in a box.
    f.target.clear();
    EXPECT_FALSE(SaveRecordingAsPhoneAudio(nullptr, f.core, f.folder + "/" + f.kName));
    f.target = f.home.root() + "/no-such-folder/x.mp3";
    EXPECT_FALSE(SaveRecordingAsPhoneAudio(nullptr, f.core, f.folder + "/" + f.kName));
    // One message from two failed saves: cancelling is silent, and only the path that cannot be
    // written is reported.
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_TRUE(f.messages[0].text.startsWith("The file could not be saved:"));
}

TEST(SaveAs, TheQuestionStartsInTheMusicFolderWhenThereIsOneElseAtHome)
{
    SaveAsFixture f;
    const QString home = f.home.root() + "/home";
    QDir().mkpath(home);
    // HOME belongs to the whole process, so it is kept here and put back at the end for the tests
    // that follow.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    const QString recording = f.folder + "/" + f.kName;
    const QString name = "/Message from 5551234 2001-09-06 10-00.mp3";

    // With target left empty nothing is written, but the proposed path is recorded before the
    // answer is given.
    EXPECT_FALSE(SaveRecordingAsPhoneAudio(nullptr, f.core, recording)); // cancelled
    EXPECT_EQ(f.proposed, home + name) << "no music folder";
    QDir().mkpath(home + "/Music");
    EXPECT_FALSE(SaveRecordingAsPhoneAudio(nullptr, f.core, recording));
    EXPECT_EQ(f.proposed, home + "/Music" + name);
    qputenv("HOME", oldHome);
}

TEST(SaveAs, TheRecordListsMenusOfferIt)
{
    SaveAsFixture f;
    Startup startup(f.core);
    frmMain window(f.core, startup);
    // The second pair fills the unread list, with the recording as its only row.
    window.setRecordLists({}, -1, {f.kName}, 0);
    std::vector<std::pair<bool, int>> asked;
    window.onSaveAs = [&](bool unread, int row) { asked.emplace_back(unread, row); };
    window.show();
    // The menu holds up the code that opens it, so this is queued beforehand and runs inside the
    // menu's own event loop. Closing the menu at the end lets the emit below return.
    QTimer::singleShot(0, [] {
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == "Save as...")
                a->trigger();
        menu->close();
    });
    emit window.lstUnread->customContextMenuRequested(
        window.lstUnread->visualItemRect(window.lstUnread->item(0)).center());
    ASSERT_EQ(asked.size(), 1u);
    // True stands for the unread list and 0 for its first row.
    EXPECT_EQ(asked[0], std::make_pair(true, 0));
}

} // namespace

TEST(frmMessages, ThePinIsSetAndClearedThereAndNeverShown)
{
    MessagesPage m;
    EXPECT_EQ(m.page.txtPin->echoMode(), QLineEdit::Password);
    EXPECT_EQ(m.page.txtPin->placeholderText(), "No PIN: listening by phone is off");
    EXPECT_FALSE(m.page.chkClearPin->isEnabled());

    // Letters make the PIN invalid: nothing is stored, and the field is emptied all the same so
    // the typed text does not stay behind.
    m.page.txtPin->setText("12ab56");
    m.page.findChild<QPushButton*>("cmdSave")->click();
    EXPECT_TRUE(m.page.lblTest->text().startsWith("The PIN was not kept: a PIN is digits only"))
        << m.page.lblTest->text().toStdString();
    EXPECT_FALSE(RemotePinSet(m.core.settings));
    EXPECT_TRUE(m.page.txtPin->text().isEmpty());

    m.page.txtPin->setText("246813");
    m.page.findChild<QPushButton*>("cmdSave")->click();
    EXPECT_TRUE(RemotePinSet(m.core.settings));
    // What is stored under Remote/Pin must not contain the digits as typed.
    EXPECT_FALSE(m.core.settings.ReadSetting("Remote", "Pin").contains("246813"));

    // A page opened afterwards shows only that a PIN exists, through its placeholder and the box
    // for clearing it, which is disabled while none is set.
    frmMessages again{m.core, m.mailer};
    EXPECT_TRUE(again.txtPin->text().isEmpty());
    EXPECT_EQ(again.txtPin->placeholderText(), "A PIN is set; type a new one to change it");
    ASSERT_TRUE(again.chkClearPin->isEnabled());
    // Ticking the box alone changes nothing yet; the PIN is removed by the Save that follows.
    again.chkClearPin->setChecked(true);
    again.findChild<QPushButton*>("cmdSave")->click();
    EXPECT_FALSE(RemotePinSet(m.core.settings));
}
