/*
 * Checks the windows of the program's start and end: language choice, splash, main window and
 * calibration notice. The first two run on a plain fixture with a counter as their callback; the
 * others use MainWindow, which assembles the whole Program and replaces the hooks that would open
 * windows or end the process. Time moves only by clock.advance, so a delay can be checked one
 * millisecond early and again when due. A completed calibration hands over from the notice to
 * Timer6, whose firing shuts the program down.
 */
#include "app/Program.h"
#include "app/Startup.h"
#include "app/frmLanguage.h"
#include "app/frmMain.h"
#include "app/frmMsg.h"
#include "app/frmSplash.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/DefaultLines.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

TEST(frmLanguage, TheThirdOptionStoresTwoAndSwitchesToTraditionalChinese)
{
    CoreFixture f;
    int opened = 0;
    frmLanguage window(f.core, [&] { ++opened; });
    window.show();
    EXPECT_EQ(window.windowTitle(), "Select Language");
    EXPECT_TRUE(window.Option1[0]->isChecked());
    EXPECT_EQ(window.Option1[1]->text(), QString::fromUtf8("中文(GB)"));
    EXPECT_EQ(window.Option1[2]->text(), QString::fromUtf8("中文(BIG5)"));

    // It has no control box: closing it without a choice does nothing.
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(opened, 0);

    window.Option1[2]->setChecked(true);
    window.Command1->click();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(f.settings.ReadSetting("Config", "Language"), "2");
    // The whole file is compared: one line of section, key and value parted by @ and ended by CR
    // LF, so a second stored setting would fail here.
    EXPECT_EQ(ReadAll(f.home.data() + "/settings.txt"), "Config@Language@2\r\n");
    // Option 2 shifts the text numbers by 2000: 1014 is now read from entry 3014.
    EXPECT_EQ(f.core.LoadText(1014), QString::fromUtf8(TextTable::Entry(3014)));
}

TEST(frmSplash, ShowsTheVersionAndOpensTheMainWindowAfter2500Ms)
{
    CoreFixture f;
    int opened = 0;
    frmSplash splash(f.clock, [&] { ++opened; });
    splash.show();
    EXPECT_EQ(splash.lblVersion->text(), "Version 1.0.0");
    f.clock.advance(2499);
    EXPECT_EQ(opened, 0);
    f.clock.advance(1);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(splash.isVisible());
    f.clock.advance(10000);
    EXPECT_EQ(opened, 1);
}

namespace {

// The main window added to the assembled program, as the program adds it.
struct MainWindow {
    MainWindow()
        : program(clock, home.data(), home.settingsFile(), DefaultLines(clock)),
          window(program.core, program.startup)
    {
        // The presenter is set outside this object and captures this, so the destructor must take
        // it away again before messages is gone.
        SetMessagePresenter([this](const MessageRequest& r) { messages.push_back(r); });
        program.settings.WriteSetting("Config", "SaveFile", "/srv/");
        QDir().mkpath(home.data() + "/LogFiles");
        EXPECT_TRUE(program.journal.OpenDailyLog());
        StartupHooks& s = program.startup.hooks();
        s.EndProcess = [this] { trace += "end,"; };
        s.CloseDialOut = [this] { trace += "closeDialOut,"; };
        s.ShowFirstRunNotes = [] {};
        s.ShowSetupDialog = [] {};
        s.CloseSetupDialog = [] {};
        program.core.hooks.PressExit = [this] { window.cmdExit->click(); };
        program.core.hooks.ShowCalibrationNotice = [](const QString&) {};
        program.core.hooks.CloseCalibrationNotice = [] {};
        program.core.hooks.ShowCalibrationMessage = [](const QString&) {};
        program.core.hooks.PlayOneShotSound = [](const QString&) {};
        // Must come after the hooks above are set: an empty list means the program misses none of
        // those it asks for.
        EXPECT_EQ(program.missingHooks(), QStringList());
    }
    ~MainWindow() { SetMessagePresenter({}); }
    // Members are built in this order, whatever the initializer list says: program uses home and
    // clock, and window uses program, so each must stand before its user. Destruction runs the
    // other way round.
    TempHome home;
    FakeClock clock;
    std::vector<MessageRequest> messages;
    QString trace;
    Program program;
    Core& core = program.core;
    StatusJournal& journal = program.journal;
    frmMain window;
};
} // namespace

TEST(frmMain, LoadSetsCaptionsFromTheTextTableAndMirrorsTheJournal)
{
    MainWindow m;
    // Set before Form_Load, which takes the captions from the table: with base 1000 the exit
    // button's text 1014 becomes entry 2014.
    m.core.texts.setLanguageBase(1000);
    m.journal.LogStatus("Line0 is ready");
    ASSERT_TRUE(m.window.Form_Load());
    EXPECT_TRUE(m.window.isVisible());
    EXPECT_EQ(m.window.windowTitle(), QString::fromUtf8(TextTable::Entry(2004)));
    EXPECT_EQ(m.window.cmdExit->text(), QString::fromUtf8(TextTable::Entry(2014)));
    EXPECT_EQ(m.window.lstUnread->toolTip(), QString::fromUtf8(TextTable::Entry(2100)));
    m.journal.LogStatus("Line0Ring...");
    // The earlier line of the day is shown again by the load's reopening.
    ASSERT_EQ(m.window.lstStatus->count(), 3);
    EXPECT_EQ(m.window.lstStatus->item(2)->text(), "Line0Ring... 10:00:00");
    EXPECT_EQ(m.window.lstStatus->currentRow(), 2);
}

TEST(frmMain, CalibrationCompletedShutsDownThreeSecondsLater)
{
    MainWindow m;
    ASSERT_TRUE(m.window.Form_Load());
    frmMsg msg(m.clock, m.program.Timer6());
    msg.ShowNotice("checking");
    EXPECT_TRUE(msg.isVisible());
    // The notice is now 10 s old, so 40 of its 50 s are left when the completion replaces it; the
    // minute at the end of the test covers them.
    m.clock.advance(10000);
    msg.ShowCompleted("done");
    EXPECT_EQ(msg.lblMsg->text(), "done");
    m.clock.advance(1999);
    EXPECT_TRUE(msg.isVisible());
    m.clock.advance(1);
    EXPECT_FALSE(msg.isVisible());
    // The notice closes after 2 s and only then is Timer6 running, which takes 1 s more: together
    // the three seconds of the test's name.
    EXPECT_TRUE(m.program.Timer6().isEnabled());
    m.clock.advance(999);
    EXPECT_EQ(m.trace, "");
    m.clock.advance(1);
    EXPECT_EQ(m.trace, "closeDialOut,end,");
    EXPECT_FALSE(m.window.isVisible());
    EXPECT_FALSE(m.journal.isOpen());
    // Neither window's timers fire again: the notice's 50 s was cancelled.
    m.clock.advance(60000);
    EXPECT_EQ(m.trace, "closeDialOut,end,");
}

TEST(frmMsg, ANoticeNobodyActsOnClosesAfter50Seconds)
{
    MainWindow m;
    frmMsg msg(m.clock, m.program.Timer6());
    msg.ShowNotice("checking");
    m.clock.advance(49999);
    EXPECT_TRUE(msg.isVisible());
    m.clock.advance(1);
    EXPECT_FALSE(msg.isVisible());
    EXPECT_FALSE(m.program.Timer6().isEnabled());
}

TEST(frmMsg, ANoticeClosesWhenItsCallEndsAndACompletionStillShutsDown)
{
    MainWindow m;
    frmMsg msg(m.clock, m.program.Timer6());
    msg.ShowNotice("checking");
    m.clock.advance(5000);
    msg.CloseNotice();
    EXPECT_FALSE(msg.isVisible());
    m.clock.advance(60000);
    EXPECT_FALSE(msg.isVisible());

    msg.ShowCompleted("done");
    // CloseNotice closes a notice only: the completion stays up, and its two seconds still lead to
    // Timer6.
    msg.CloseNotice();
    EXPECT_TRUE(msg.isVisible());
    m.clock.advance(2000);
    EXPECT_TRUE(m.program.Timer6().isEnabled());
}

TEST(frmMain, RecordListsAreFilledWithoutRunningTheClickHandler)
{
    MainWindow m;
    QStringList clicks;
    m.window.onRecordClicked = [&](bool unread, int row) {
        clicks << QStringLiteral("%1:%2").arg(unread ? "unread" : "recent").arg(row);
    };
    m.window.setRecordLists({"M2001-09-06~10-00-00.wav", "O2001-09-06~11-00-00.wav"}, 1,
                            {"A2001-09-06~12-00-00~5551234.wav"}, 0);
    EXPECT_TRUE(clicks.isEmpty());
    EXPECT_EQ(m.window.lstLastTen->count(), 2);
    EXPECT_EQ(m.window.lstLastTen->currentRow(), 1);
    // Filling the lists selected rows 1 and 0 silently; from here a change of row is reported
    // again, and a cleared selection arrives as row -1.
    m.window.lstLastTen->setCurrentRow(0);
    m.window.lstUnread->setCurrentRow(-1);
    EXPECT_EQ(clicks, QStringList({"recent:0", "unread:-1"}));
}

TEST(frmMain, LowerCaseDPressesDialOutAndCapitalDDoesNot)
{
    MainWindow m;
    int dialOut = 0;
    m.window.cmdDialOut_Click = [&] { ++dialOut; };
    // Both events carry Key_D; only modifier and text tell them apart. sendEvent delivers at once,
    // so the count can be read right after it.
    QKeyEvent upper(QEvent::KeyPress, Qt::Key_D, Qt::ShiftModifier, "D");
    QCoreApplication::sendEvent(&m.window, &upper);
    EXPECT_EQ(dialOut, 0);
    QKeyEvent lower(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, "d");
    QCoreApplication::sendEvent(&m.window, &lower);
    EXPECT_EQ(dialOut, 1);
}
