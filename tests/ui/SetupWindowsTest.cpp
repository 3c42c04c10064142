/*
 * Drives the setup, ring rule, time and SIP account windows through their widgets, then checks
 * what reached the settings, the rules file, the autostart entry and the captured messages. The
 * tests of the setup window share a fixture that puts a fake telephony with two modems behind one
 * SetupDialog model, and frmSetup works on that model and the same core. Widgets are looked up by
 * object name, except on the SIP page, whose public members are used directly. Whatever a window
 * loads has to be in place before it is constructed, and the steps for a modal dialog have to be
 * queued before the click that opens it.
 */
#include "config/SetupDialog.h"
#include "config/frmSetup.h"
#include "config/frmSipAccounts.h"
#include "rules/frmSetRings.h"
#include "rules/frmSetTime.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/DevCapsTelephony.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The core comes from the base class, so it exists before the model member is built on it. The
// exit hook captures this, so a fixture has to stay where it was constructed and cannot be copied
// or moved once a test uses it.
struct WindowFixture : CoreFixture {
    DevCapsTelephony telephony;
    SetupDialog model{core};
    // Counts calls of the PressExit hook. A stored setup raises it by one, while a refused save,
    // Exit or reject leaves it alone, which is how the tests tell these endings apart.
    int exits = 0;

    // Install() comes last, after the devices, the line table and the hook are filled in. The
    // device count is set by hand and has to agree with the device list; a test that replaces the
    // list changes both.
    WindowFixture()
    {
        telephony.devices = {{"Voice Modem", 0x1c, 0}, {"Data Modem", 0x10, 0}};
        core.telephony = &telephony;
        core.lineTable.hLineApp = 1;
        core.lineTable.lineDeviceCount = 2;
        // Marks the lines as already learnt, so the rings field can be edited. The test of a line
        // still learning sets this back to false before it builds its window.
        core.lineTable.calibrationDone = true;
        for (auto& line : core.lineTable.line)
            line.ringInterval = {4100, 4100, 4100, 4100, 4100, 4150};
        core.hooks.PressExit = [this] { ++exits; };
        model.Install();
    }
    QString ringsPath() const { return home.data() + "/Rings.txt"; }
};

// Finds a child by both its type and its object name, so a widget of another class with the right
// name does not match. EXPECT_NE is used because the ASSERT macros only work in functions
// returning void; the name goes into the failure text.
template <typename T> T* Child(QWidget& w, const char* name)
{
    T* child = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Runs `work` on the next modal dialog that opens (exec() blocks the test).
void OnNextModal(std::function<void(QWidget*)> work)
{
    // A zero timer fires once an event loop runs, and here that is the loop inside the dialog's
    // own exec(). It must therefore be queued before the click that opens the dialog. The work is
    // captured by value because this function has returned long before the timer fires.
    QTimer::singleShot(0, [work] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        work(modal);
    });
}

} // namespace

TEST(frmSetupWindow, ShowsTheDeviceRowsAndSavesTheChosenLines)
{
    WindowFixture f;
    frmSetup window(f.core, f.model);
    window.show();

    // The number in brackets is the device's second value in decimal: 0x1c gives 28 and 0x10 gives
    // 16. The device with 16 is reported as having no voice and its check box is disabled. The
    // third row has no device behind it, since the fixture offers two.
    EXPECT_EQ(Child<QLineEdit>(window, "txtLine_0")->text(), "Voice Modem  [28]");
    EXPECT_EQ(Child<QLineEdit>(window, "txtLine_1")->text(),
              "Data Modem  [16] [Line does not support voice]");
    EXPECT_EQ(Child<QLineEdit>(window, "txtLine_2")->text(), "No Line");
    EXPECT_TRUE(Child<QCheckBox>(window, "Check1_0")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(window, "Check1_1")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(window, "txtTime")->text(), "180");
    EXPECT_EQ(Child<QPushButton>(window, "cmdSave")->text(), "Save");

    Child<QCheckBox>(window, "Check1_0")->click();
    QLineEdit* rings = Child<QLineEdit>(window, "txtRings");
    rings->clear();
    // Real key events are sent, so the field behaves as if a user typed. The core must report the
    // new value at once, before Save is clicked.
    QTest::keyClicks(rings, "5");
    EXPECT_EQ(f.core.txtRings(), "5"); // a call offered now would use it
    QLineEdit* folder = Child<QLineEdit>(window, "txtSaveFile");
    // Entered without a closing slash; the stored folder is expected to end in one.
    folder->setText(f.home.root() + "/calls");
    Child<QRadioButton>(window, "Option1_2")->click();
    Child<QCheckBox>(window, "ChkMinOnStart")->click();

    Child<QPushButton>(window, "cmdSave")->click();
    EXPECT_EQ(f.exits, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(f.settings.ReadSetting("Config", "Line0"), "1");
    EXPECT_EQ(f.settings.ReadSetting("Config", "Line1"), "0");
    EXPECT_EQ(f.settings.ReadSetting("Config", "Rings"), "5");
    // The field showed 180 and was not touched, yet 195 is stored: the setting holds 15 more than
    // the window displays. Comparing the two directly would look like a failure.
    EXPECT_EQ(f.settings.ReadSetting("Config", "Time"), "195");
    EXPECT_EQ(f.settings.ReadSetting("Config", "SaveFile"), f.home.root() + "/calls/");
    // The suffix of the chosen radio button, Option1_2, is the number stored as the language.
    EXPECT_EQ(f.settings.ReadSetting("Config", "Language"), "2");
    EXPECT_EQ(f.settings.ReadSetting("Config", "MinOnStart"), "1");
    EXPECT_EQ(f.settings.ReadSetting("Modem", "Line0"), "Voice Modem  [28]");
}

// Both cases have calibrationDone false and 2 stored as the rings. The modem's field is disabled,
// shows 8 in place of the stored 2 and explains itself in a tooltip. The SIP device, which carries
// a fourth value of 6000, keeps its field editable with the stored 2 and no tooltip.
TEST(frmSetupWindow, TheRingsFieldOfALineStillLearningSaysWhyItIsHeld)
{
    const struct {
        DevCapsTelephony::Device device;
        bool held;
    } cases[] = {
        {{"Voice Modem", 0x1c, 0}, true},
        {{"SIP line (sip:alice@127.0.0.1)", 0xc, 0, 6000}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device.lineName.toStdString());
        WindowFixture f;
        f.telephony.devices = {c.device};
        f.core.lineTable.lineDeviceCount = 1;
        f.core.lineTable.calibrationDone = false;
        f.settings.WriteSetting("Config", "Rings", "2");
        frmSetup window(f.core, f.model);
        window.show();
        QLineEdit* rings = Child<QLineEdit>(window, "txtRings");
        EXPECT_EQ(rings->isEnabled(), !c.held);
        EXPECT_EQ(rings->text(), c.held ? "8" : "2");
        EXPECT_EQ(rings->toolTip(), c.held ? f.core.LoadText(1910) : QString());
    }
}

TEST(frmSetupWindow, ARefusedSaveKeepsTheWindowOpenOnTheEmptyField)
{
    WindowFixture f;
    frmSetup window(f.core, f.model);
    window.show();
    Child<QLineEdit>(window, "txtTime")->clear();
    Child<QPushButton>(window, "cmdSave")->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(f.exits, 0);
    // A fatal check, because back() on an empty list is undefined.
    ASSERT_FALSE(f.messages.empty());
    EXPECT_EQ(f.messages.back().text, "Please set the stop recording timer");
    // The focus has to land on the field that caused the refusal, so the user can fill it in
    // straight away.
    EXPECT_EQ(window.focusWidget(), Child<QLineEdit>(window, "txtTime"));
    Child<QPushButton>(window, "cmdExit")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(f.core.setup.loaded);
}

// The model is loaded and changed before any window exists. The window must take over that state:
// a fresh load would lose the 6 and query the two devices again, giving four capability calls
// where two are expected.
TEST(frmSetupWindow, AHiddenLoadIsShownAsItWasLeft)
{
    WindowFixture f;
    f.model.Form_Load();
    f.model.setRings("6");
    frmSetup window(f.core, f.model);
    EXPECT_EQ(Child<QLineEdit>(window, "txtRings")->text(), "6");
    EXPECT_EQ(f.telephony.devCapsCalls.size(), 2u);
}

TEST(frmSetRingsWindow, AddsARuleThroughSetTimeAndDeletesIt)
{
    WindowFixture f;
    // Days are stored as numbers and listed as names: 1 is Sun and 7 is Sat. The file's lines end
    // in CRLF, and later comparisons are byte for byte, so the line ends count too.
    WriteAll(f.ringsPath(), "9,20:00:00-07:00:00,1,7\r\n");
    frmSetRings rings(f.ringsPath());
    rings.show();
    QListWidget* list = Child<QListWidget>(rings, "lstRingEntry");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "9,20:00:00-07:00:00,Sun,Sat");

    // Queued here and run during the click on cmdAddEntry below, which returns only after Command1
    // has closed the dialog.
    OnNextModal([](QWidget* setTime) {
        EXPECT_EQ(setTime->windowTitle(), "Set Time");
        EXPECT_EQ(Child<QLineEdit>(*setTime, "Text1")->text(), "8");
        Child<QLineEdit>(*setTime, "Text1")->setText("3");
        Child<QLineEdit>(*setTime, "Text2")->setText("8");
        Child<QLineEdit>(*setTime, "Text3")->setText("30");
        Child<QLineEdit>(*setTime, "Text4")->setText("17");
        Child<QLineEdit>(*setTime, "Text5")->setText("45");
        // Only days 1 and 7 are cleared, and the saved rule holds 2 to 6, so the dialog opens with
        // the whole week ticked.
        Child<QCheckBox>(*setTime, "Check1_1")->setChecked(false);
        Child<QCheckBox>(*setTime, "Check1_7")->setChecked(false);
        Child<QPushButton>(*setTime, "Command1")->click();
    });
    Child<QPushButton>(rings, "cmdAddEntry")->click();
    ASSERT_EQ(list->count(), 2);
    // Hour 8 is padded to 08 and the seconds are filled in as 00. The new rule goes after the
    // existing one, and the file already holds it when the click returns, with no separate save.
    EXPECT_EQ(list->item(1)->text(), "3,08:30:00-17:45:00,Mon,Tue,Wed,Thu,Fri");
    EXPECT_EQ(ReadAll(f.ringsPath()),
              "9,20:00:00-07:00:00,1,7\r\n3,08:30:00-17:45:00,2,3,4,5,6\r\n");

    Child<QPushButton>(rings, "cmdDeleteEntry")->click(); // nothing selected
    EXPECT_EQ(list->count(), 2);
    list->setCurrentRow(0);
    Child<QPushButton>(rings, "cmdDeleteEntry")->click();
    // Removing row 0 moves the added rule up, and the file is rewritten to match the list.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(ReadAll(f.ringsPath()), "3,08:30:00-17:45:00,2,3,4,5,6\r\n");
}

TEST(frmSetTimeWindow, AnEmptyTimeIsRefusedAndCancelChangesNothing)
{
    WindowFixture f;
    RingRuleEditor editor(f.ringsPath());
    frmSetTime setTime(editor);
    setTime.show();
    // Gives the first time an hour but no minutes. The refusal moves the focus to Text3, the first
    // field still missing.
    Child<QLineEdit>(setTime, "Text2")->setText("8");
    Child<QPushButton>(setTime, "Command1")->click();
    EXPECT_TRUE(setTime.isVisible());
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "Please Input 'HH:MM'");
    EXPECT_EQ(setTime.focusWidget(), Child<QLineEdit>(setTime, "Text3"));
    Child<QPushButton>(setTime, "Command2")->click();
    EXPECT_FALSE(setTime.isVisible());
    EXPECT_EQ(setTime.result(), QDialog::Rejected);
    // The editor was given a path with no file behind it, and neither the refused entry nor the
    // cancel may create one.
    EXPECT_FALSE(QFile::exists(f.ringsPath()));
}

TEST(frmSetupWindow, RejectLeavesLikeExitWithoutStoring)
{
    WindowFixture f;
    frmSetup window(f.core, f.model);
    window.show();
    Child<QLineEdit>(window, "txtRings")->setText("7");
    window.reject(); // Escape, or the program closing the window at shutdown
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(f.core.setup.loaded);
    // The default passed in separates a key that was never written from one stored as empty text.
    EXPECT_EQ(f.settings.ReadSetting("Config", "Rings", "<missing>"), "<missing>");
    EXPECT_EQ(f.exits, 0);
}

TEST(frmSetupWindow, StartWithTheSessionIsTheAutostartEntry)
{
    WindowFixture f;
    const QString entry = f.home.config() + "/autostart/parlowin.desktop";
    {
        // This window ends with its block, so the second one below starts afresh over the same
        // core and model and must learn the tick from what the first save left behind.
        frmSetup window(f.core, f.model);
        window.show();
        QCheckBox* box = Child<QCheckBox>(window, "ChkStartWithSession");
        EXPECT_EQ(box->text(), "Start with my desktop session");
        EXPECT_FALSE(box->isChecked());
        box->click();
        Child<QLineEdit>(window, "txtSaveFile")->setText(f.home.root() + "/calls");
        Child<QPushButton>(window, "cmdSave")->click();
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(ReadAll(entry).startsWith("[Desktop Entry]\n"));

    frmSetup again(f.core, f.model);
    again.show();
    QCheckBox* box = Child<QCheckBox>(again, "ChkStartWithSession");
    EXPECT_TRUE(box->isChecked());
    box->click();
    Child<QPushButton>(again, "cmdSave")->click();
    // Saving with the box cleared removes the entry file itself. The two exits counted next are
    // the two saves.
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(f.exits, 2);
}

TEST(frmSipAccountsWindow, StoresTheAccountsAndNeverShowsAStoredPassword)
{
    CoreFixture f;
    {
        frmSipAccounts page(f.core);
        page.show();
        // The placeholder is the only sign of a stored password: empty when there is none, filled
        // once one exists, while the field's text stays empty either way.
        EXPECT_TRUE(page.txtPassword[0]->placeholderText().isEmpty()) << "nothing stored yet";
        page.txtListen->setText("127.0.0.1:5070");
        page.txtAccount[0]->setText("sip:5551234@sip.example.net");
        page.txtRegistrar[0]->setText("sip:sip.example.net");
        page.txtUser[0]->setText("5551234");
        page.txtPassword[0]->setText("s3cret");
        page.cboTransport[0]->setCurrentText("tls");
        // One bad row blocks the whole page. The first account is valid, yet Account0 must still
        // read as empty until the second row is cleared and the save repeated.
        page.txtAccount[1]->setText("not an address");
        page.cmdSave_Click();
        EXPECT_TRUE(page.lblResult->text().startsWith("Not a SIP address")) << "nothing stored";
        EXPECT_EQ(f.settings.ReadSetting("Sip", "Account0"), "");
        page.txtAccount[1]->clear();
        page.cmdSave_Click();
        EXPECT_EQ(page.result(), QDialog::Accepted);
    }
    EXPECT_EQ(f.settings.ReadSetting("Sip", "Listen"), "127.0.0.1:5070");
    EXPECT_EQ(f.settings.ReadSetting("Sip", "Account0"), "sip:5551234@sip.example.net");
    EXPECT_EQ(f.settings.ReadSetting("Sip", "Registrar0"), "sip:sip.example.net");
    EXPECT_EQ(f.settings.ReadSetting("Sip", "Transport0"), "tls");
    EXPECT_EQ(f.settings.ReadSetting("Sip", "Password0"), "s3cret");
    // Saving may leave entries in the journal, but the password must not be among them.
    EXPECT_FALSE(f.journal.lines().join(u'\n').contains("s3cret"));
    {
        // Opened again: the password stays out of its field, and saving with the
        // field empty keeps it.
        frmSipAccounts page(f.core);
        EXPECT_TRUE(page.txtPassword[0]->text().isEmpty());
        EXPECT_FALSE(page.txtPassword[0]->placeholderText().isEmpty());
        EXPECT_EQ(page.txtAccount[0]->text(), "sip:5551234@sip.example.net");
        page.cmdSave_Click();
    }
    EXPECT_EQ(f.settings.ReadSetting("Sip", "Password0"), "s3cret");
    {
        // An account taken away takes its password with it.
        frmSipAccounts page(f.core);
        page.txtAccount[0]->clear();
        page.cmdSave_Click();
    }
    EXPECT_EQ(f.settings.ReadSetting("Sip", "Password0"), "");
}

TEST(frmSipAccountsWindow, AnExchangeShowsWhereTheHousesPhonesRegisteredAndNoPassword)
{
    CoreFixture f;
    {
        frmSipAccounts page(f.core);
        EXPECT_EQ(page.lstPhones, nullptr) << "no exchange, no phones";
    }
    // The phone list exists only if an account is marked as an exchange when the page is
    // constructed, so these settings come first.
    f.settings.WriteSetting("Sip", "Account1", "sip:5551234@sip.example.net");
    f.settings.WriteSetting("Sip", "Exchange1", "1");
    f.settings.WriteSetting("SipPhones", "Password0", "phone-secret");
    // Expiry times are built from the fixture's clock, not the system's, so 600 seconds ahead is
    // still valid and 5 seconds back has already run out.
    const QDateTime now = f.clock.localNow().toUTC();
    f.core.hooks.PhoneRegistrations = [&] {
        return std::vector<PhoneRegistration>{
            {0, "201", "Hall", 1, "sip:201@192.168.1.5:5062", "192.168.1.5:5062", now.addSecs(600)},
            {0, "201", "Hall", 1, "sip:201@192.168.1.6", "192.168.1.6:5060", now.addSecs(-5)},
            {1, "202", "Desk", 1, {}, {}, {}},
        };
    };
    frmSipAccounts page(f.core);
    ASSERT_NE(page.lstPhones, nullptr);
    // One row per registration, not per phone: extension 201 has two bindings and 202 has none,
    // which makes three rows.
    ASSERT_EQ(page.lstPhones->topLevelItemCount(), 3);
    const QTreeWidgetItem* hall = page.lstPhones->topLevelItem(0);
    EXPECT_EQ(hall->text(0), "201");
    EXPECT_EQ(hall->text(1), "Hall");
    EXPECT_EQ(hall->text(2), "1");
    EXPECT_EQ(hall->text(3), "sip:201@192.168.1.5:5062");
    // The expiry is held in UTC and shown in local time, so the expected text is converted the
    // same way.
    EXPECT_EQ(hall->text(4), now.addSecs(600).toLocalTime().toString("HH:mm:ss"));
    // A binding that ran out, and a phone never registered.
    EXPECT_EQ(page.lstPhones->topLevelItem(1)->text(3), f.core.LoadText(1182));
    EXPECT_EQ(page.lstPhones->topLevelItem(2)->text(3), f.core.LoadText(1182));
    EXPECT_TRUE(page.lblPhonesNote->text().contains("not running"));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_FALSE(page.lstPhones->topLevelItem(r)->text(c).contains("phone-secret"));
}
