#include "app/CallRows.h"
#include "app/frmAbout.h"
#include "app/frmHelp.h"
#include "app/frmTip.h"
#include "app/gui/QtTranslations.h"
#include "audio/ArchiveCodec.h"
#include "records/RecordLists.h"
#include "records/frmBackup.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/TrueSpeechFile.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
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

TEST(frmBackupWindow, MovedRecordingsKeepTheirCatalogueRowsInTheirNewFolder)
{
    BackupWindowFixture f;
    CallRows rows(f.core, f.lists, {});
    rows.open(f.home.data() + "/Parlowin.sqlite");
    rows.followFolder();
    f.settings.WriteSetting("Config", "CopyMove", "1");
    frmBackup window(f.core, &f.lists);
    f.prepare(window);
    // As the main window's Backup joins it.
    window.moved = [&rows](const QStringList& names, const QString& from, const QString& to) {
        rows.recordingsMoved(names, from, to);
    };
    window.OKButton->click();
    ASSERT_EQ(f.inTarget(), kNames);

    // A later start finds them where they went, not gone.
    rows.followFolder();
    for (const QString& name : kNames) {
        const std::optional<CallRow> row = rows.catalogue().findFile(name).value();
        ASSERT_TRUE(row) << name.toStdString();
        EXPECT_EQ(row->folder, f.target + u'/');
        EXPECT_FALSE(row->deleted.isValid()) << name.toStdString();
    }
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
    window.askOverwrite = [](const QString&) { return recordingbackup::Overwrite::Yes; };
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
            EXPECT_EQ(window.lblTipText->text(),
                      f.core.LoadText(1051) + "\n" + f.core.LoadText(1052) + "\n" +
                          f.core.LoadText(1053) + "\n" + f.core.LoadText(1493));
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
    // Nothing opened them: each address is named where it can be copied from.
    const QStringList said = f.journal.lines().filter("No program here opens this address: ");
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[0].contains(frmAbout::webSite().toString()));
    EXPECT_TRUE(said[1].contains("mailto:"));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// A desktop with no program for web pages still shows the help: in a window of
// our own, in the interface language, with the page's file named in the journal.
TEST(HelpWindow, ShownByItselfOnlyWhenTheDesktopCannotOpenThePage)
{
    struct Case {
        int languageBase;
        const char* page;
        const char* title;
    };
    for (const Case& c : {Case{0, "helpen.htm", "Help - Parlowin"},
                          Case{1000, "helpgb.htm", "\u5e2e\u52a9 - Parlowin"},
                          Case{2000, "helpbig5.htm", "\u8aaa\u660e - Parlowin"}}) {
        SCOPED_TRACE(c.page);
        CoreFixture f;
        f.core.texts.setLanguageBase(c.languageBase);
        QUrl asked;
        QPointer<frmHelp> window = ShowHelp(f.core, nullptr, [&asked](const QUrl& url) {
            asked = url;
            return false;
        });
        ASSERT_TRUE(window);
        EXPECT_TRUE(asked.toLocalFile().endsWith(QStringLiteral("help/") + c.page));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_TRUE(window->txtHelp->toPlainText().contains("Parlowin"));
        // The whole page rendered, as far as its last topic.
        const QString html = QString::fromUtf8(ReadAll(asked.toLocalFile()));
        const auto headings = QRegularExpression("<h2[^>]*>([^<]+)</h2>").globalMatch(html);
        QString lastTopic;
        for (auto it = headings; it.hasNext();)
            lastTopic = it.next().captured(1);
        ASSERT_FALSE(lastTopic.isEmpty());
        EXPECT_TRUE(window->txtHelp->toPlainText().contains(lastTopic)) << lastTopic.toStdString();
        const QStringList said = f.journal.lines().filter(asked.toLocalFile());
        EXPECT_EQ(said.size(), 1);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window) << "a closed help window goes";

        // The desktop took the page: no window of our own, nothing said.
        EXPECT_EQ(ShowHelp(f.core, nullptr, [](const QUrl&) { return true; }), nullptr);
        EXPECT_EQ(f.journal.lines().filter(asked.toLocalFile()).size(), 1);
    }
}

TEST(QtTranslations, StandardButtonsReadInTheInterfaceLanguage)
{
    struct Case {
        int languageBase;
        const char* close;
    };
    for (const Case& c :
         {Case{1000, "\u5173\u95ed"}, Case{2000, "\u95dc\u9589"}, Case{0, "Close"}}) {
        SCOPED_TRACE(c.languageBase);
        ASSERT_TRUE(InstallQtTranslations(c.languageBase));
        QDialogButtonBox box(QDialogButtonBox::Close);
        EXPECT_EQ(box.button(QDialogButtonBox::Close)->text().remove(u'&'),
                  QString::fromUtf8(c.close));
    }
}

TEST(frmBackupWindow, ArchiveWritesTheDaysAsMp3sWithACsvAndRemovesThemWhenTheBoxIsTicked)
{
    BackupWindowFixture f;
    for (const QString& name : kNames)
        WriteTrueSpeechRecording(f.source + name, std::vector<std::int16_t>(16000, 3000));
    WriteTrueSpeechRecording(f.source + "M2001-09-07~09-00-00.wav",
                             std::vector<std::int16_t>(8000, 3000));
    CallRows rows(f.core, f.lists, {});
    rows.open(f.home.data() + "/Parlowin.sqlite");
    rows.followFolder();
    frmBackup window(f.core, &f.lists);
    f.prepare(window);
    window.catalogue = &rows.catalogue();
    window.codec = PhoneAudioArchiveCodec();
    EXPECT_EQ(window.cmdArchive->text(), "Archive as MP3");
    window.dtFrom->setDate(QDate(2001, 9, 6));
    window.dtTo->setDate(QDate(2001, 9, 6));

    // Cancel to the question: nothing written.
    f.answer = false;
    window.cmdArchive->click();
    EXPECT_EQ(f.questions, QStringList({QString::fromUtf8("Confirm archive ？")}));
    EXPECT_TRUE(f.inTarget().isEmpty());

    f.answer = true;
    window.Check1->setChecked(true);
    window.cmdArchive->click();
    EXPECT_EQ(f.questions.value(1),
              QString::fromUtf8("Confirm archive and delete source files ？"));
    const QStringList archived{"A2001-09-06~09-00-00.mp3", "M2001-09-06~09-10-00.mp3",
                               "recordings 2001-09-06 2001-09-06.csv"};
    EXPECT_EQ(f.inTarget(), archived);
    EXPECT_EQ(Entries(window.File1), archived);
    EXPECT_EQ(f.inSource(), QStringList{"M2001-09-07~09-00-00.wav"}) << "the next day stays";
    EXPECT_TRUE(f.lists.lstLastTen().isEmpty());
    EXPECT_TRUE(f.lists.lstUnread().isEmpty());
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_TRUE(f.messages[0].text.startsWith("Recordings archived: 2"))
        << f.messages[0].text.toStdString();
    for (const QString& name : kNames)
        EXPECT_EQ(rows.catalogue().findFile(name).value()->deletedBy, "archive");
}
