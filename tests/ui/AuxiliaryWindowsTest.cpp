#include "app/frmAbout.h"
#include "app/frmTip.h"
#include "records/RecordLists.h"
#include "records/frmBackup.h"
#include "tests/support/CoreFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct BackupWindowFixture : CoreFixture {
    QString source = home.root() + "/calls/";
    QString target = home.root() + "/usb";
    RecordLists lists{settings};
    QStringList questions;
    bool answer = true;

    BackupWindowFixture()
    {
        QDir().mkpath(source);
        QDir().mkpath(target);
        core.lineTable.saveFolder = source;
        for (const char* name : {"A2001-09-06~09-00-00.wav", "M2001-09-06~09-10-00.wav"}) {
            WriteAll(source + name, QByteArray(500, 'x'));
            lists.AddRecording(name);
        }
    }
    void prepare(frmBackup& window)
    {
        window.setTargetFolder(target);
        window.confirm = [this](const QString& text) {
            questions << text;
            return answer;
        };
    }
    QStringList inTarget() const { return QDir(target).entryList(QDir::Files, QDir::Name); }
    QStringList inSource() const { return QDir(source).entryList(QDir::Files, QDir::Name); }
};

const QStringList kNames = {"A2001-09-06~09-00-00.wav", "M2001-09-06~09-10-00.wav"};

QStringList Entries(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

TEST(frmBackupWindow, CopyWithTheBoxClearKeepsRecordingsAndLists)
{
    BackupWindowFixture f;
    frmBackup window(f.core, &f.lists);
    f.prepare(window);
    EXPECT_FALSE(window.Check1->isChecked());
    window.OKButton->click();

    EXPECT_EQ(f.questions, QStringList({QString::fromUtf8("Confirm Copy ？")}));
    EXPECT_EQ(f.inTarget(), kNames);
    EXPECT_EQ(f.inSource(), kNames);
    EXPECT_EQ(Entries(window.File1), kNames); // the target's files, refreshed
    EXPECT_EQ(f.lists.lstLastTen(), QStringList({kNames[1]}));
    EXPECT_EQ(f.lists.lstUnread(), QStringList({kNames[0]}));
    EXPECT_TRUE(f.messages.empty());
}

TEST(frmBackupWindow, MoveTakesTheRecordingsAndTheirEntriesAcrossARestart)
{
    BackupWindowFixture f;
    f.settings.WriteSetting("Config", "CopyMove", "1");
    frmBackup window(f.core, &f.lists);
    f.prepare(window);
    ASSERT_TRUE(window.Check1->isChecked());
    window.OKButton->click();

    EXPECT_EQ(f.questions,
              QStringList({QString::fromUtf8("Confirm Copy And Delete Source Files ？")}));
    EXPECT_EQ(f.inTarget(), kNames);
    EXPECT_TRUE(f.inSource().isEmpty());
    EXPECT_TRUE(f.lists.lstLastTen().isEmpty());
    EXPECT_TRUE(f.lists.lstUnread().isEmpty());
    RecordLists restarted(f.settings);
    restarted.LoadRecordLists();
    EXPECT_TRUE(restarted.lstLastTen().isEmpty());
    EXPECT_TRUE(restarted.lstUnread().isEmpty());
}

TEST(frmBackupWindow, CancelToTheQuestionChangesNothing)
{
    for (const char* copyMove : {"0", "1"}) {
        BackupWindowFixture f;
        f.settings.WriteSetting("Config", "CopyMove", copyMove);
        const QByteArray settingsBefore = ReadAll(f.home.settingsFile());
        frmBackup window(f.core, &f.lists);
        f.prepare(window);
        f.answer = false;
        window.OKButton->click();
        EXPECT_EQ(f.questions.size(), 1);
        EXPECT_TRUE(f.inTarget().isEmpty());
        EXPECT_EQ(f.inSource(), kNames);
        EXPECT_EQ(f.lists.lstLastTen().size() + f.lists.lstUnread().size(), 2);
        EXPECT_EQ(ReadAll(f.home.settingsFile()), settingsBefore);
    }
}

TEST(frmBackupWindow, TheTickIsKeptForTheNextOpening)
{
    BackupWindowFixture f;
    {
        frmBackup window(f.core, &f.lists);
        window.Check1->click();
    }
    EXPECT_EQ(f.settings.ReadSetting("Config", "CopyMove"), "1");
    frmBackup again(f.core, &f.lists);
    EXPECT_TRUE(again.Check1->isChecked());
    again.Check1->click();
    EXPECT_EQ(f.settings.ReadSetting("Config", "CopyMove"), "0");
}

TEST(frmBackupWindow, TheRecordingFolderIsNoTarget)
{
    BackupWindowFixture f;
    f.settings.WriteSetting("Config", "CopyMove", "1");
    frmBackup window(f.core, &f.lists);
    f.prepare(window);
    window.setTargetFolder(f.source);
    window.OKButton->click();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, f.core.LoadText(1360));
    EXPECT_EQ(f.inSource(), kNames);
    EXPECT_EQ(f.lists.lstLastTen().size() + f.lists.lstUnread().size(), 2);
}

TEST(frmBackupWindow, AMoveThatFailsHalfWayReportsItAndKeepsTheRestListed)
{
    BackupWindowFixture f;
    f.settings.WriteSetting("Config", "CopyMove", "1");
    QDir().mkpath(f.target + "/" + kNames[1] + "/x"); // no file can take this name
    frmBackup window(f.core, &f.lists);
    f.prepare(window);
    window.askOverwrite = [](const QString&) { return recordingBackup::Overwrite::Yes; };
    window.OKButton->click();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_TRUE(f.messages[0].text.startsWith(f.core.LoadText(1359) + " " + kNames[1]));
    EXPECT_EQ(f.inSource(), QStringList({kNames[1]}));
    EXPECT_EQ(f.lists.lstLastTen(), QStringList({kNames[1]}));
    EXPECT_TRUE(f.lists.lstUnread().isEmpty());
}

TEST(frmTipWindow, EscapeBeforeAgreeRefusesAfterAgreeOnlyCloses)
{
    struct Case {
        int languageBase;
        bool agreeFirst;
        bool agreed;
    };
    for (const Case c :
         {Case{0, false, false}, Case{0, true, true}, Case{1000, false, false},
          Case{1000, true, true}, Case{2000, false, false}, Case{2000, true, true}}) {
        CoreFixture f;
        f.core.texts.setLanguageBase(c.languageBase);
        frmTip window(f.core);
        window.show();
        EXPECT_EQ(window.cmdOK->text(), f.core.LoadText(1047));
        EXPECT_EQ(window.cmdNextTip->text(), f.core.LoadText(1050));
        EXPECT_EQ(window.lblTipText->text(), f.core.LoadText(1054) + "\n" + f.core.LoadText(1059));
        if (c.agreeFirst) {
            window.cmdNextTip->click();
            EXPECT_EQ(window.cmdOK->text(), f.core.LoadText(1037));
            EXPECT_FALSE(window.cmdNextTip->isEnabled());
            EXPECT_EQ(window.lblTipText->text(), f.core.LoadText(1051) + "\n" +
                                                     f.core.LoadText(1052) + "\n" +
                                                     f.core.LoadText(1053));
        }
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible()) << c.languageBase;
        EXPECT_EQ(window.agreed(), c.agreed) << c.languageBase << " " << c.agreeFirst;
        EXPECT_EQ(window.result(), c.agreed ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(frmTipWindow, ExitAndOkButtonsAndTheCloseBox)
{
    CoreFixture f;
    {
        frmTip window(f.core);
        window.show();
        window.cmdOK->click(); // Exit
        EXPECT_FALSE(window.agreed());
    }
    {
        frmTip window(f.core);
        window.show();
        window.cmdNextTip->click();
        window.cmdOK->click(); // Ok
        EXPECT_TRUE(window.agreed());
    }
    {
        frmTip window(f.core);
        window.show();
        window.close();
        EXPECT_FALSE(window.agreed());
    }
}

TEST(frmAboutWindow, ShowsTitleVersionNoticeAndOpensItsLinks)
{
    CoreFixture f;
    frmAbout window(f.core);
    std::vector<QUrl> opened;
    window.openUrl = [&opened](const QUrl& url) {
        opened.push_back(url);
        return false; // a link the desktop cannot open is ignored
    };
    window.show();
    EXPECT_EQ(window.windowTitle(), "About Parlowin");
    EXPECT_EQ(window.lblTitle->text(), "Parlowin");
    EXPECT_EQ(window.lblVersion->text(), QStringLiteral("Version: %1.%2.%3")
                                             .arg(PARLOWIN_VERSION_MAJOR)
                                             .arg(PARLOWIN_VERSION_MINOR)
                                             .arg(PARLOWIN_VERSION_PATCH));
    EXPECT_EQ(window.Label5->text(), f.core.LoadText(1099));
    QTest::mouseClick(window.Label3, Qt::LeftButton);
    QTest::mouseClick(window.Label2, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], frmAbout::webSite());
    EXPECT_EQ(opened[1].scheme(), "mailto");
    EXPECT_TRUE(opened[1].toString().endsWith("?subject=Help"));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}
