/*
 * Drives the main window, the folder browser and the file manager helper through clicks, menus and
 * a fake clock, and checks lists, settings, messages and the trace of what the media player was
 * told. PlayerWindow closes the circle: actions in the window reach the record lists and the
 * player through callbacks, and the lists' signals copy the new state back into the window. The
 * browser works on the same fake device as the main window, so one trace covers both. Playback
 * moves on when a test advances the clock, which lets positions be checked to the second.
 */
#include "app/Program.h"
#include "app/frmMain.h"
#include "base/MessageBox.h"
#include "playback/frmBrows.h"
#include "playback/gui/FileManager.h"
#include "playback/gui/PlayerControls.h"
#include "records/RecordLists.h"
#include "tests/support/DefaultLines.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeMediaPlayer.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// The main window joined to the program's lists and player as the program joins
// them, over a fake media player; recordings in <data>/waveFiles/.
struct PlayerWindow {
    PlayerWindow()
        : program(clock, home.data(), home.settingsFile(), DefaultLines(clock), {},
                  std::make_unique<FakeMediaPlayer>(clock)),
          device(static_cast<FakeMediaPlayer&>(*program.mediaPlayer)),
          lists(program.recording->lists), window(program.core, program.startup)
    {
        SetMessagePresenter([this](const MessageRequest& r) { messages.push_back(r); });
        folder = home.data() + "/waveFiles/";
        QDir().mkpath(folder);
        program.core.lineTable.saveFolder = folder;
        // Hands over both lists with their selected rows on either signal, so the window never
        // shows one list from before a change and the other from after it.
        const auto mirror = [this] {
            window.setRecordLists(lists.lstLastTen(), lists.lastTenIndex(), lists.lstUnread(),
                                  lists.unreadIndex());
        };
        QObject::connect(&lists, &RecordLists::listsChanged, &window, mirror);
        QObject::connect(&lists, &RecordLists::selectionChanged, &window, mirror);
        window.onRecordClicked = [this](bool unread, int row) { lists.select(unread, row); };
        window.onDelete = [this](bool unread, int row) { lists.DeleteEntry(unread, row); };
        // cmdPlay_Click takes no argument, so what plays is decided by the selection already made
        // in the lists. The flag naming the list is not passed on here.
        window.onPlay = [this](bool) { program.player->cmdPlay_Click(); };
        window.attachPlayer(*program.player);
        program.startup.hooks().SetCaptions();
        window.show();
    }
    // The presenter captures this and must not outlive the object.
    ~PlayerWindow() { SetMessagePresenter({}); }

    // Makes an empty file, gives the fake player its length by full path, then adds the name to
    // the lists. The first letter decides where it lands: M goes to the recent list, A to the
    // unheard one. The file has to exist because playing a missing one ends in a message.
    void addRecording(const QString& name, std::int64_t lengthMs)
    {
        QFile file(folder + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        device.files[folder + name] = lengthMs;
        lists.AddRecording(name);
    }
    // As a person double-clicks: a press and release first, which the list
    // needs before it takes the double click.
    static void doubleClick(QListWidget* list, int row)
    {
        const QPoint at = centreOf(list, row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // The point is in viewport coordinates, so mouse events made from it go to list->viewport().
    // The row must exist, as item() gives null for one outside the list.
    static QPoint centreOf(QListWidget* list, int row)
    {
        return list->visualItemRect(list->item(row)).center();
    }
    // Right-clicks `row` of `list` and chooses `action` from the menu that pops up.
    static void chooseFromMenu(QListWidget* list, int row, const QString& action)
    {
        // The choice is queued before the menu opens, because the emit below does not return while
        // the menu is up. The timer fires inside the menu's own event loop, when the menu is the
        // active popup.
        QTimer::singleShot(0, [action] {
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions())
                if (a->text() == action)
                    a->trigger();
            // Closing ends that loop even if no entry has the wanted text, so the test fails on
            // its checks instead of hanging.
            menu->close();
        });
        // The signal is sent without a mouse press, so the highlighted row stays where the test
        // put it, whatever row the point lies on.
        emit list->customContextMenuRequested(centreOf(list, row));
    }

    // The order of the members matters: program needs home and clock, device and lists refer into
    // program, and window is built on its core. Destruction runs the other way, so the window goes
    // before the program it uses.
    TempHome home;
    FakeClock clock;
    std::vector<MessageRequest> messages;
    Program program;
    FakeMediaPlayer& device;
    RecordLists& lists;
    frmMain window;
    QString folder;
};

} // namespace

// An inch has 1440 twips, so 15 to the pixel means 96 pixels to the inch. A list 283 pixels wide
// is thus about 4245 twips.
TEST(frmMainPlayer, ControlsSitWhereTheirTwipsSayAt15PerPixel)
{
    PlayerWindow m;
    EXPECT_EQ(m.window.size(), QSize(632, 453));
    EXPECT_EQ(m.window.lstLastTen->geometry(), QRect(9, 89, 283, 132));
    EXPECT_EQ(m.window.lstUnread->geometry(), QRect(9, 227, 283, 134));
    EXPECT_EQ(m.window.Picture1->geometry(), QRect(9, 368, 283, 78));
    EXPECT_EQ(m.window.lstStatus->geometry(), QRect(301, 89, 236, 356));
    EXPECT_EQ(m.window.cmdParam->geometry(), QRect(544, 98, 81, 27));
    EXPECT_EQ(m.window.cmdDialOut->geometry(), QRect(545, 284, 79, 28));
    EXPECT_EQ(m.window.cmdExit->geometry(), QRect(544, 409, 81, 27));
    // The frame starts 4 pixels above the window's top edge and ends at -4 + 88 = 84, which leaves
    // 5 pixels before the lists at 89.
    EXPECT_EQ(m.window.Frame4->geometry(), QRect(11, -4, 521, 88));
    // Every player control inside the panel, none clipped by it.
    for (QWidget* w : {static_cast<QWidget*>(m.window.player->cmdPlay),
                       static_cast<QWidget*>(m.window.player->HScroll1),
                       static_cast<QWidget*>(m.window.cmdBrows),
                       static_cast<QWidget*>(m.window.player->lblFileSize)}) {
        // geometry() would be relative to the direct parent, which need not be Picture1, so the
        // position is mapped into the panel first.
        const QRect inPanel(w->mapTo(m.window.Picture1, QPoint(0, 0)), w->size());
        EXPECT_TRUE(m.window.Picture1->rect().contains(inPanel)) << w->objectName().toStdString();
    }
    EXPECT_EQ(m.window.player->cmdPlay->toolTip(), "Play");
    EXPECT_EQ(m.window.player->cmdStop->toolTip(), "Stop");
    EXPECT_EQ(m.window.cmdBrows->toolTip(), "Browse");
    EXPECT_EQ(m.window.Label1->text(), "Name:");
}

TEST(frmMainPlayer, DoubleClickingAnUnheardEntryPlaysItAndMovesItToTheRecentList)
{
    PlayerWindow m;
    m.addRecording("M2001-09-06~10-00-00.wav", 2500);
    m.addRecording("A2001-09-06~11-00-00.wav", 3500);
    m.addRecording("A2001-09-06~12-00-00.wav", 3500);
    QListWidget* unread = m.window.lstUnread;
    PlayerWindow::doubleClick(unread, 0);

    // Every play begins by closing the device, even when nothing has been opened on it yet.
    EXPECT_EQ(m.device.trace, "close,open:A2001-09-06~11-00-00.wav,play");
    ASSERT_EQ(m.window.lstLastTen->count(), 2);
    // The played entry goes to the end of the recent list, after the M recording, and is stored
    // under key 1. The unheard list shrinks to one entry at key 0, which leaves its key 1 empty.
    EXPECT_EQ(m.window.lstLastTen->item(1)->text(), "A2001-09-06~11-00-00.wav");
    ASSERT_EQ(unread->count(), 1);
    EXPECT_EQ(m.program.settings.ReadSetting("Data", "1"), "A2001-09-06~11-00-00.wav");
    EXPECT_EQ(m.program.settings.ReadSetting("DataUnread", "1"), "");
    // The label may show a shortened name, so only its start is compared; the whole name is in the
    // tooltip.
    EXPECT_EQ(m.window.player->lblFileName->toolTip(), "A2001-09-06~11-00-00.wav");
    EXPECT_TRUE(m.window.player->lblFileName->text().startsWith("A2001-09-06~"));
    // 3500 ms is shown as 3 whole seconds, while the bar runs to 4, so the last half second still
    // lies within its range.
    EXPECT_EQ(m.window.player->lblFileSize->text(), "3s");
    EXPECT_EQ(m.window.player->HScroll1->maximum(), 4);
    // The time played beside the length, counted by the player's poll.
    EXPECT_EQ(m.window.player->Label3->text(), "Elapsed:");
    EXPECT_TRUE(m.window.player->lblElapsed->isVisible());
    EXPECT_EQ(m.window.player->lblElapsed->text(), "0s");
    EXPECT_FALSE(m.window.player->cmdPlay->isEnabled());
    EXPECT_TRUE(m.window.player->cmdPause->isEnabled());

    // Two seconds on the fake clock let the poll run, and it moves the bar and the elapsed time
    // together.
    m.clock.advance(2000);
    EXPECT_EQ(m.window.player->HScroll1->value(), 2);
    EXPECT_EQ(m.window.player->lblElapsed->text(), "2s");
    QTest::mouseClick(m.window.player->cmdPause, Qt::LeftButton);
    EXPECT_TRUE(m.window.player->cmdPlay->isEnabled());
    EXPECT_FALSE(m.window.player->cmdPause->isEnabled());
    QTest::mouseClick(m.window.player->cmdStop, Qt::LeftButton);
    EXPECT_EQ(m.window.player->HScroll1->value(), 0);
    // Stop rewinds before it closes. Only the end is compared, as the trace still holds the
    // opening and the play.
    EXPECT_TRUE(m.device.trace.endsWith("pause,seek:0,close")) << m.device.trace.toStdString();
}

TEST(frmMainPlayer, AMissingRecordingIsReportedAndItsEntryStays)
{
    PlayerWindow m;
    m.addRecording("A2001-09-06~11-00-00.wav", 3500);
    QFile::remove(m.folder + "A2001-09-06~11-00-00.wav");
    QListWidget* unread = m.window.lstUnread;
    PlayerWindow::doubleClick(unread, 0);
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_EQ(m.messages[0].text, "File not found");
    EXPECT_EQ(unread->count(), 1);
    EXPECT_EQ(m.window.lstLastTen->count(), 0);
    // The missing file is noticed before the device is touched, so whatever was open on it would
    // not be closed for nothing.
    EXPECT_EQ(m.device.trace, "");
}

TEST(frmMainPlayer, RightClickDeletesTheHighlightedEntryNotTheOneUnderThePointer)
{
    PlayerWindow m;
    m.addRecording("M2001-09-06~10-00-00.wav", 1000);
    m.addRecording("M2001-09-06~11-00-00.wav", 1000);
    m.addRecording("M2001-09-06~12-00-00.wav", 1000);
    QListWidget* recent = m.window.lstLastTen;
    recent->setCurrentRow(1);
    // Row 1 is highlighted while the menu opens over row 0, so 11-00 goes and 10-00 stays. Only
    // the list entry is removed; the file remains in the folder.
    PlayerWindow::chooseFromMenu(recent, 0, "Delete");
    EXPECT_EQ(m.lists.lstLastTen(),
              QStringList({"M2001-09-06~10-00-00.wav", "M2001-09-06~12-00-00.wav"}));
    EXPECT_TRUE(QFile::exists(m.folder + "M2001-09-06~11-00-00.wav"));
}

TEST(frmMainPlayer, KeepInTheMenuIsTickedForAKeptRecordingAndTogglesItInTheCatalogue)
{
    PlayerWindow m;
    CallRows& rows = *m.program.callRows;
    // The catalogue is a database in the temporary home, and it is opened before the menu asks it
    // about a recording.
    rows.open(m.home.data() + "/Parlowin.sqlite");
    m.window.isKept = [&rows](const QString& name) { return rows.isKept(name); };
    m.window.onKeep = [&rows](const QString& name, bool kept) { rows.keep(name, kept); };
    m.addRecording("M2001-09-06~10-00-00.wav", 1000);
    m.addRecording("A2001-09-06~12-00-00.wav", 1000);
    bool ticked = true;
    // Works like chooseFromMenu, but reads the tick before triggering, since trigger() flips a
    // checkable action and would leave the new state to be read. The timer runs before the emit
    // returns, so ticked is up to date when keep() ends.
    const auto keep = [&ticked](QListWidget* list) {
        QTimer::singleShot(0, [&ticked] {
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* action = menu->findChild<QAction*>("mmuKeep");
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->text(), "Keep");
            ticked = action->isChecked();
            action->trigger();
            menu->close();
        });
        emit list->customContextMenuRequested(PlayerWindow::centreOf(list, 0));
    };
    keep(m.window.lstLastTen);
    EXPECT_FALSE(ticked) << "not kept until chosen";
    EXPECT_TRUE(rows.isKept("M2001-09-06~10-00-00.wav"));
    EXPECT_FALSE(rows.isKept("A2001-09-06~12-00-00.wav"));
    // The second menu over the same recording shows the tick stored by the first, and choosing
    // Keep again takes it back.
    keep(m.window.lstLastTen);
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(rows.isKept("M2001-09-06~10-00-00.wav"));
    keep(m.window.lstUnread);
    EXPECT_TRUE(rows.isKept("A2001-09-06~12-00-00.wav"));
}

TEST(frmMainPlayer, DeletingTheLastEntryLeavesTheListEmptyAndTheFileInPlace)
{
    PlayerWindow m;
    m.addRecording("A2001-09-06~12-00-00.wav", 1000);
    PlayerWindow::chooseFromMenu(m.window.lstUnread, 0, "Delete");
    EXPECT_EQ(m.window.lstUnread->count(), 0);
    EXPECT_TRUE(m.lists.lstUnread().isEmpty());
    EXPECT_EQ(m.program.settings.ReadSetting("DataUnread", "0"), "");
    EXPECT_TRUE(QFile::exists(m.folder + "A2001-09-06~12-00-00.wav"));
    // Nothing highlighted any more: Play from the menu plays nothing.
    m.addRecording("M2001-09-06~10-00-00.wav", 1000);
    // Row -1 means no highlight. The menu still opens over an entry, but the pointer alone chooses
    // nothing.
    m.window.lstLastTen->setCurrentRow(-1);
    PlayerWindow::chooseFromMenu(m.window.lstLastTen, 0, "Play");
    EXPECT_EQ(m.device.trace, "");
}

TEST(frmMainPlayer, PlayFromTheMenuPlaysTheHighlightedEntryOfThatList)
{
    PlayerWindow m;
    m.addRecording("M2001-09-06~10-00-00.wav", 1000);
    m.addRecording("A2001-09-06~12-00-00.wav", 1000);
    // The unheard entry was chosen last; the recent list's menu plays its own.
    PlayerWindow::chooseFromMenu(m.window.lstLastTen, 0, "Play");
    EXPECT_EQ(m.device.trace, "close,open:M2001-09-06~10-00-00.wav,play");
    // A recent entry is played where it stands, and the unheard one is neither played nor moved.
    EXPECT_EQ(m.lists.lstUnread().size(), 1);
}

TEST(frmMainPlayer, TakingTheBarSeeksAndGivesTheFocusBackASecondLater)
{
    PlayerWindow m;
    m.addRecording("M2001-09-06~10-00-00.wav", 60000);
    m.window.lstLastTen->setCurrentRow(0);
    m.program.player->cmdPlay_Click();
    m.clock.advance(1000);
    // A widget has the focus only in the active window, so without this hasFocus() below would be
    // false.
    QApplication::setActiveWindow(&m.window);
    QScrollBar* bar = m.window.player->HScroll1;
    m.device.trace.clear();
    bar->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(bar->hasFocus());
    bar->setValue(20);
    // The bar counts seconds and the device milliseconds, so 20 becomes seek:20000. Playing waits
    // until the bar gives up the focus.
    EXPECT_EQ(m.device.trace, "pause,seek:20000");
    m.clock.advance(1000);
    EXPECT_FALSE(bar->hasFocus());
    EXPECT_EQ(m.device.trace, "pause,seek:20000,play");
    m.clock.advance(3000);
    // Three seconds after play resumed at 20 the bar stands at 23; the second in which the bar
    // held the focus does not count.
    EXPECT_EQ(bar->value(), 23);
}

TEST(frmMainPlayer, TheBannerOpensTheBuiltInAddressAndProposesTheUsersOwn)
{
    PlayerWindow m;
    QStringList opened;
    QStringList proposed;
    // Both callbacks are replaced, so that no browser starts and no dialog waits for an answer.
    m.window.openUrl = [&](const QString& url) { opened << url; };
    m.window.askUrl = [&](const QString& offer) {
        proposed << offer;
        return QStringLiteral("https://example.org/mine");
    };
    QTest::mouseClick(m.window.Picture2, Qt::RightButton);
    // By now the user's own address is stored, yet the left click still opens ProductUrl(). The
    // stored address shows up only as the next proposal.
    QTest::mouseClick(m.window.Picture2, Qt::LeftButton);
    QTest::mouseClick(m.window.Picture2, Qt::RightButton);
    EXPECT_EQ(opened, QStringList({frmMain::ProductUrl()}));
    EXPECT_EQ(proposed, QStringList({frmMain::ProductUrl(), "https://example.org/mine"}));
    EXPECT_EQ(m.program.settings.ReadSetting("Config", "Url"), "https://example.org/mine");
    // Cancel stores nothing.
    m.window.askUrl = [](const QString&) { return QString(); };
    QTest::mouseClick(m.window.Picture2, Qt::RightButton);
    EXPECT_EQ(m.program.settings.ReadSetting("Config", "Url"), "https://example.org/mine");
    EXPECT_EQ(m.window.Picture2->toolTip(), "Welcome to my website");
}

TEST(frmBrows, ListsTheFoldersWaveFilesAndPlaysThemOnTheSharedPlayer)
{
    PlayerWindow m;
    m.program.core.texts.setLanguageBase(1000);
    m.program.settings.WriteSetting("Config", "SaveFile", m.folder);
    m.addRecording("M2001-09-06~10-00-00.wav", 5000);
    QFile other(m.folder + "Greeting.WAV");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    QFile text(m.folder + "notes.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    m.device.files[m.folder + "Greeting.WAV"] = 7000;
    // The main window is playing when the browser opens.
    m.window.lstLastTen->setCurrentRow(0);
    m.program.player->cmdPlay_Click();

    frmBrows browser(m.program.core, m.device, &m.window);
    browser.show();
    EXPECT_EQ(browser.windowTitle(), QString::fromUtf8(TextTable::Entry(2055)));
    EXPECT_EQ(browser.Command1->text(), QString::fromUtf8(TextTable::Entry(2086)));
    EXPECT_EQ(browser.folder(), QDir::cleanPath(m.folder));
    // The folder holds three files: Greeting.WAV counts despite its upper-case ending, and
    // notes.txt is left out. G sorts before M, so the greeting is row 0.
    ASSERT_EQ(browser.File1->count(), 2);
    EXPECT_EQ(browser.File1->item(0)->text(), "Greeting.WAV");

    m.device.trace.clear();
    PlayerWindow::doubleClick(browser.File1, 0);
    // The leading close ends the main window's recording on the shared device, and the browser's
    // file then takes its place.
    EXPECT_EQ(m.device.trace, "close,open:Greeting.WAV,play");
    EXPECT_EQ(browser.player->lblFileSize->text(), "7s");
    EXPECT_TRUE(m.messages.empty());
    // No list entry is touched by the browser.
    EXPECT_EQ(m.lists.lstLastTen().size(), 1);

    QStringList explored;
    // The second argument, called when no file manager is found, is left unused, so no message is
    // expected.
    browser.explore = [&](const QString& folder, const std::function<void()>&) {
        explored << folder;
    };
    browser.Command1->click();
    EXPECT_EQ(explored, QStringList({QDir::cleanPath(m.folder)}));
    EXPECT_TRUE(m.messages.empty());
}

TEST(frmBrows, BrowseWithExplorerSaysSoWhenNoFileManagerOpensTheFolder)
{
    for (int base : {0, 1000, 2000}) {
        PlayerWindow m;
        m.program.core.texts.setLanguageBase(base);
        std::function<void()> none;
        QString folder;
        {
            frmBrows browser(m.program.core, m.device, &m.window);
            folder = browser.folder();
            // Keeps the callback beyond the browser's life. It is called after the window is
            // destroyed, so it may rely on nothing that belongs to the window, and the folder in
            // its message must be its own copy.
            browser.explore = [&none](const QString&, std::function<void()> n) {
                none = std::move(n);
            };
            browser.Command1->click();
        }
        // The answer comes once the window is gone.
        ASSERT_TRUE(none);
        EXPECT_TRUE(m.messages.empty());
        none();
        ASSERT_EQ(m.messages.size(), 1u);
        EXPECT_EQ(m.messages[0].text.toStdString(),
                  (m.program.core.LoadText(1983) + u'\n' + folder).toStdString());
        EXPECT_EQ(m.messages[0].title, m.program.core.LoadText(1055));
    }
}

// xdg-open stands for the desktop's file manager: a stand-in on PATH that ends
// as xdg-open does when it finds a program (0) or none (3).
TEST(frmBrows, TheFileManagerIsAskedThroughXdgOpenWhichSaysWhenItFoundNone)
{
    TempHome home;
    const QString bin = home.root() + "/bin";
    QDir().mkpath(bin);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + oldPath);
    for (const int code : {3, 0}) {
        SCOPED_TRACE(code);
        QFile::remove(bin + "/xdg-open");
        // %1 becomes the home folder and %2 the exit code, while $1 is left for the shell: the
        // script writes the path it was given to a file and then ends with that code.
        WriteAll(bin + "/xdg-open", QStringLiteral("#!/bin/sh\necho \"$1\" > '%1/asked'\nexit %2\n")
                                        .arg(home.root())
                                        .arg(code)
                                        .toUtf8());
        QFile::setPermissions(bin + "/xdg-open",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Without this the answer of the first round could pass for that of the second.
        QFile::remove(home.root() + "/asked");
        bool none = false;
        // The opener deletes itself when it is done, and the QPointer then turns null, which is
        // how the test knows that the process has ended.
        const QPointer<QObject> opener = OpenInFileManager(home.data(), [&none] { none = true; });
        EXPECT_FALSE(opener.isNull());
        EXPECT_TRUE(SpinUntil(
            [&] {
                // Qt does not carry out a deferred delete in a nested run of events started from
                // the same level, so it is sent by hand here.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return opener.isNull();
            },
            10000));
        EXPECT_EQ(none, code != 0);
        EXPECT_EQ(ReadAll(home.root() + "/asked").trimmed(), home.data().toUtf8());
    }
    qputenv("PATH", oldPath);
}

TEST(frmBrows, DeletingAFileRemovesItAtOnceAndTheMainListReportsItMissing)
{
    PlayerWindow m;
    m.program.settings.WriteSetting("Config", "SaveFile", m.folder);
    m.addRecording("M2001-09-06~10-00-00.wav", 5000);
    CallRows& rows = *m.program.callRows;
    rows.open(m.home.data() + "/Parlowin.sqlite");
    rows.followFolder();
    // Looks the row up afresh at each call, so the check after the deletion sees what the
    // catalogue holds then, not a copy from before.
    const auto row = [&rows] {
        return rows.catalogue().findFile("M2001-09-06~10-00-00.wav").value();
    };
    ASSERT_TRUE(row());
    EXPECT_FALSE(row()->deleted.isValid());
    {
        frmBrows browser(m.program.core, m.device, &m.window);
        // As the main window's Browse joins it.
        browser.deleted = [&rows](const QString& path) { rows.recordingDeleted(path); };
        ASSERT_EQ(browser.File1->count(), 1);
        browser.File1->setCurrentRow(0);
        // The file goes without a question. The list is then empty and nothing is chosen, which is
        // the state the second call below starts from.
        browser.mmuDelete_Click();
        EXPECT_EQ(browser.File1->count(), 0);
        EXPECT_FALSE(QFile::exists(m.folder + "M2001-09-06~10-00-00.wav"));
        // Nothing chosen: nothing goes.
        browser.mmuDelete_Click();
    }
    EXPECT_TRUE(row()->deleted.isValid()) << "the catalogue marks the recording deleted";
    // The main list is not told of the deletion. Its entry stays, and only playing it brings up
    // the message.
    EXPECT_EQ(m.lists.lstLastTen().size(), 1);
    m.window.lstLastTen->setCurrentRow(0);
    m.program.player->cmdPlay_Click();
    ASSERT_EQ(m.messages.size(), 1u);
    EXPECT_EQ(m.messages[0].text, "File not found");
}

TEST(frmBrows, ClosingTheBrowserLeavesItsPlaybackGoing)
{
    PlayerWindow m;
    m.program.settings.WriteSetting("Config", "SaveFile", m.folder);
    m.addRecording("M2001-09-06~10-00-00.wav", 5000);
    {
        frmBrows browser(m.program.core, m.device, &m.window);
        browser.File1->setCurrentRow(0);
        browser.logic->cmdPlay_Click();
    }
    // One second into a five-second recording, with the browser and its player logic already
    // destroyed, the device still plays. It belongs to the program, and the ClosePlayer hook is
    // what closes it.
    m.clock.advance(1000);
    EXPECT_EQ(m.device.mode(), QString("playing"));
    m.program.startup.hooks().ClosePlayer();
    EXPECT_EQ(m.device.mode(), std::nullopt);
}

TEST(frmMainPlayer, HoveringAnEntryDescribesThatRecording)
{
    PlayerWindow m;
    m.addRecording("M2001-09-06~10-00-00.wav", 2500);
    m.addRecording("A2001-09-06~11-00-00~5551234.wav", 3500);
    QStringList described;
    m.window.describeRecord = [&described](const QString& name) {
        described << name;
        return QStringLiteral("about ") + name;
    };
    for (QListWidget* list : {m.window.lstLastTen, m.window.lstUnread}) {
        const QPoint at = PlayerWindow::centreOf(list, 0);
        // The tooltip event is made by hand, with the point in viewport and in screen coordinates,
        // so the test need not wait for the hover delay.
        QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &hover);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("about ") + list->item(0)->text());
        // Taken down between the lists, so the second check cannot read the first one's text.
        QToolTip::hideText();
    }
    EXPECT_EQ(described,
              QStringList({"M2001-09-06~10-00-00.wav", "A2001-09-06~11-00-00~5551234.wav"}));
}

TEST(frmMainPlayer, TheMenuBlocksTheCallerOfTheHighlightedRecording)
{
    PlayerWindow m;
    m.addRecording("A2001-09-06~11-00-00~555-0188.wav", 3500);
    m.addRecording("A2001-09-06~12-00-00.wav", 3500);
    QStringList blocked;
    m.window.onBlockCaller = [&blocked](const QString& number) { blocked << number; };
    QListWidget* unread = m.window.lstUnread;
    unread->setCurrentRow(0);
    PlayerWindow::chooseFromMenu(unread, 0, "Block caller");
    // The number is passed on as it stands in the file name, with its hyphen.
    EXPECT_EQ(blocked, QStringList{"555-0188"});
    // A recording without a number offers nothing to block (it can still be
    // saved for a phone).
    unread->setCurrentRow(1);
    // Gathers the texts in menu order. Keep is absent too, in a window where isKept and onKeep are
    // not set.
    QStringList offered;
    QTimer::singleShot(0, [&offered] {
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            offered << a->text();
        menu->close();
    });
    emit unread->customContextMenuRequested(PlayerWindow::centreOf(unread, 1));
    EXPECT_EQ(offered, QStringList({"Play", "Delete", "Save as..."}));
}

TEST(frmMainAway, TheButtonSwitchesAwayOnUntilTheTimeAskedAndOffAgain)
{
    PlayerWindow m;
    m.window.attachAway(m.program.away);
    EXPECT_EQ(m.window.lblAway->text(), "Away is off");
    EXPECT_EQ(m.window.cmdAway->text(), "Away on");
    QString proposed;
    m.window.askAwayUntil = [&proposed](const QString& p) {
        proposed = p;
        return QStringLiteral("2001-09-10 08:00");
    };
    m.window.cmdAway->click();
    // The time proposed differs from the one answered, so the stored value shows that the answer
    // was used and not the proposal.
    EXPECT_EQ(proposed, "2001-09-07 08:00");
    EXPECT_TRUE(m.program.away.isOn());
    EXPECT_EQ(m.program.settings.ReadSetting("Greetings", "AwayUntil"), "2001-09-10 08:00");
    EXPECT_EQ(m.window.lblAway->text(), "Away until 2001-09-10 08:00");
    EXPECT_EQ(m.window.cmdAway->text(), "Away off");
    m.window.cmdAway->click();
    EXPECT_FALSE(m.program.away.isOn());
    EXPECT_EQ(m.window.lblAway->text(), "Away is off");
    // A time that is no time is refused and says so.
    m.window.askAwayUntil = [](const QString&) { return QStringLiteral("soon"); };
    m.window.cmdAway->click();
    EXPECT_FALSE(m.program.away.isOn());
    // The one message is the refusal; switching on and off before it raised none.
    ASSERT_EQ(m.messages.size(), 1u);
}
