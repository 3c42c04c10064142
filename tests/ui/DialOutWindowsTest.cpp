// The dial-out window, its phone book, the add window, the records window and
// the caller identity pop-up, offscreen, on the assembled program with simulated
// lines and a fake clock.
#include "calls/frmPopCallID.h"
#include "dialer/frmDialOut.h"
#include "dialer/frmPBAdd.h"
#include "records/frmDialRecords.h"
#include "telephony/sim/SimLines.h"
#include "telephony/sim/frmSimLines.h"
#include "tests/support/ProgramFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Runs `work` on the next modal dialog that opens (exec() blocks the test).
void OnNextModal(std::function<void(QWidget*)> work)
{
    QTimer::singleShot(0, [work] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        work(modal);
    });
}

struct Started : ProgramFixture {
    Started(int language = 0)
    {
        writeCalibratedSettings();
        if (language != 0)
            WriteAll(home.settingsFile(),
                     ReadAll(home.settingsFile())
                         .replace("Language=0", "Language=" + QByteArray::number(language)));
        EXPECT_TRUE(start());
    }
};

QByteArray Book(int entries)
{
    QByteArray out;
    for (int i = 0; i < entries; ++i)
        out += PhoneBookEntry::make(QStringLiteral("Name %1").arg(i),
                                    QStringLiteral("555%1").arg(i, 4, 10, QLatin1Char('0')))
                   .toRecord();
    return out;
}

// Clicks `button` through the window system, as a mouse does: a window that a
// modal dialog blocks never sees the click.
void ClickAsTheMouseDoes(QPushButton* button)
{
    QWidget* top = button->window();
    ASSERT_NE(top->windowHandle(), nullptr);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(top, button->rect().center()));
}

} // namespace

TEST(frmDialOutWindow, EnterDialsAndIsNotPartOfTheNumber)
{
    Started f;
    ASSERT_TRUE(f.program->backend.simLines->setNextOutgoing(0, {SimOutgoing::Kind::Never, 0}));
    frmDialOut window(f.program->core, f.program->dialOut);
    window.txtDialOut->setText(QString());
    QTest::keyClicks(window.txtDialOut, "5550123");
    QTest::keyClick(window.txtDialOut, Qt::Key_Return);
    EXPECT_EQ(window.txtDialOut->text(), "5550123");
    EXPECT_FALSE(window.cmdDial->isEnabled());
    EXPECT_TRUE(window.cmdDrop->isEnabled());
    EXPECT_FALSE(window.cmdExit->isEnabled());
    EXPECT_FALSE(window.Combo1->isEnabled()) << "the dialled line stays chosen while calling";
    const SimCallRecord* call =
        f.program->backend.simLines->findCall(f.program->core.lineTable.line[0].hCall);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->dialledNumber, "5550123");
    EXPECT_EQ(f.program->core.lineTable.line[0].callerSuffix, "~5550123");

    // Exit while calling is refused with its message; Drop returns to Idle at once.
    window.cmdExit->setEnabled(true); // as a keyboard shortcut could reach it
    window.cmdExit->click();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "Please Drop The Call First");
    EXPECT_TRUE(window.isVisible() || !window.result());
    window.cmdDrop->click();
    EXPECT_TRUE(window.cmdDial->isEnabled());
    EXPECT_FALSE(window.cmdDrop->isEnabled());
    EXPECT_TRUE(window.cmdExit->isEnabled());
    EXPECT_TRUE(window.Combo1->isEnabled());
    f.clock.advance(600);
    EXPECT_EQ(f.program->core.lineTable.line[0].hCall, 0u);
}

TEST(frmDialOutWindow, KeypadClearAndALineOutsideZeroToThree)
{
    Started f;
    frmDialOut window(f.program->core, f.program->dialOut);
    window.cmdClear->click();
    for (int d : {5, 5, 5})
        window.cmdNum[std::size_t(d)]->click();
    window.cmdComma->click();
    window.cmdNum[1]->click();
    EXPECT_EQ(window.txtDialOut->text(), "555,1");
    window.Combo1->setCurrentText("7");
    window.cmdDial->click();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "Please choose line 0, 1, 2 or 3");
    EXPECT_TRUE(window.cmdDial->isEnabled());
    EXPECT_EQ(f.program->core.lineTable.line[0].hCall, 0u);
    window.cmdClear->click();
    EXPECT_EQ(window.txtDialOut->text(), "");
}

TEST(frmDialOutWindow, OpensWithTheStoredLineAndTheLastCaller)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    WriteAll(f.home.settingsFile(),
             ReadAll(f.home.settingsFile()) + "DialOut=2\nLast_CallerID=5550111\n");
    // Appended after [Modem]: put them where they belong.
    QByteArray ini = ReadAll(f.home.settingsFile());
    ini.replace("DialOut=2\nLast_CallerID=5550111\n", "");
    ini.replace("[Config]\n", "[Config]\nDialOut=2\nLast_CallerID=5550111\n");
    WriteAll(f.home.settingsFile(), ini);
    ASSERT_TRUE(f.start());
    frmDialOut window(f.program->core, f.program->dialOut);
    EXPECT_EQ(window.Combo1->currentText(), "2");
    EXPECT_EQ(window.txtDialOut->text(), "5550111");
    EXPECT_EQ(window.windowTitle(), "DialOut");
    // A caller identity arriving while the window is open replaces the number.
    f.program->core.hooks.PutDialOutNumber("5550222");
    EXPECT_EQ(window.txtDialOut->text(), "5550222");
}

TEST(frmDialOutWindow, PhoneBookSelectDeleteAndAdd)
{
    Started f;
    WriteAll(f.home.data() + "/PhoneBook.txt",
             Book(2) + PhoneBookEntry::make("Ann", "12345          ").toRecord());
    frmDialOut window(f.program->core, f.program->dialOut);
    ASSERT_EQ(window.lstPBTele->count(), 3);
    // Listed as stored, trailing blanks and all; Select puts the five digits alone.
    EXPECT_EQ(window.lstPBTele->item(2)->text(), "12345          ");
    window.lstPBName->setCurrentRow(2);
    EXPECT_EQ(window.lstPBTele->currentRow(), 2);
    window.cmdSelect->click();
    EXPECT_EQ(window.txtDialOut->text(), "12345");

    window.lstPBTele->setCurrentRow(0);
    EXPECT_EQ(window.lstPBName->currentRow(), 0);
    window.cmdDelete->click();
    ASSERT_EQ(window.lstPBName->count(), 2);
    EXPECT_EQ(window.lstPBName->item(1)->text().trimmed(), "Ann");
    EXPECT_EQ(ReadAll(f.home.data() + "/PhoneBook.txt").size(), 2 * 128);

    OnNextModal([](QWidget* w) {
        auto* add = dynamic_cast<frmPBAdd*>(w);
        ASSERT_NE(add, nullptr);
        add->Text1->setText(QString::fromUtf8("王小明"));
        add->Text2->setText("5550999");
        add->OKButton->click();
    });
    window.cmdAdd->click();
    ASSERT_EQ(window.lstPBName->count(), 3);
    EXPECT_EQ(window.lstPBName->item(2)->text().trimmed(), QString::fromUtf8("王小明"));
    // Reaches the caller-name lookup when the window's Exit is used.
    EXPECT_TRUE(f.program->phoneBook.FindNames("5550999").isEmpty());
    window.cmdExit->click();
    EXPECT_EQ(f.program->phoneBook.FindNames("5550999"), QStringList{QString::fromUtf8("王小明")});
}

TEST(frmDialOutWindow, AddRefusesTheThreeHundredAndFirstEntry)
{
    Started f;
    WriteAll(f.home.data() + "/PhoneBook.txt", Book(300));
    frmDialOut window(f.program->core, f.program->dialOut);
    ASSERT_EQ(window.lstPBName->count(), 300);
    bool stillOpen = false;
    OnNextModal([&stillOpen](QWidget* w) {
        auto* add = dynamic_cast<frmPBAdd*>(w);
        ASSERT_NE(add, nullptr);
        add->Text1->setText("One Too Many");
        add->Text2->setText("5550301");
        add->OKButton->click();
        stillOpen = add->isVisible();
        add->CancelButton->click();
    });
    window.cmdAdd->click();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "The phone book is full: it holds at most 300 entries");
    EXPECT_EQ(window.lstPBName->count(), 300);
    EXPECT_EQ(ReadAll(f.home.data() + "/PhoneBook.txt"), Book(300));
}

TEST(frmDialOutWindow, RecordsWindowListsOldestFirstAndDialsTheChosenNumber)
{
    Started f;
    for (const char* n : {"5550001", "5550002"})
        f.program->settings.WriteSetting("Made", n[6] == '1' ? "1" : "2", n);
    f.program->settings.WriteSetting("Received", "1", "UNKNOWN");
    f.program->settings.WriteSetting("Received", "3", "5550333"); // a gap at key 2
    ASSERT_TRUE(f.program->backend.simLines->setNextOutgoing(0, {SimOutgoing::Kind::Never, 0}));
    frmDialOut window(f.program->core, f.program->dialOut);
    OnNextModal([](QWidget* w) {
        auto* records = dynamic_cast<frmDialRecords*>(w);
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(records->windowTitle(), "PhoneCalls");
        ASSERT_EQ(records->lstMade->count(), 2);
        EXPECT_EQ(records->lstMade->item(0)->text(), "5550001");
        ASSERT_EQ(records->lstReceived->count(), 2);
        EXPECT_EQ(records->lstReceived->item(1)->text(), "5550333");
        records->cmdMade->click(); // nothing selected: nothing happens
        EXPECT_TRUE(records->isVisible());
        records->lstReceived->setCurrentRow(1);
        records->cmdReceived->click();
    });
    window.cmdRecords->click();
    EXPECT_EQ(window.txtDialOut->text(), "5550333");
    EXPECT_FALSE(window.cmdDial->isEnabled()) << "the chosen number was not dialled";
    EXPECT_EQ(f.program->settings.ReadSetting("Made", "3"), "5550333");
}

TEST(frmPopCallIDWindow, ShowsTheCallerAsPlainTextAndClosesAfterItsTime)
{
    Started f;
    f.program->core.lineTable.popCallerId = 1;
    frmPopCallID window(f.program->core, f.program->callerIdPopup);
    f.program->core.hooks.ClearCallerIdPopup();
    f.program->core.hooks.ShowCallerIdPopup(2, "<b>5550123</b>", "Ann & Bob");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.lblCallerID[2]->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.lblCallerID[2]->text(), "<b>5550123</b>");
    EXPECT_EQ(window.lblCallerName[2]->text(), "Ann & Bob");
    EXPECT_TRUE(window.lblCallerID[2]->isEnabled());
    EXPECT_FALSE(window.lblCallerID[0]->isEnabled());
    EXPECT_EQ(window.Label1[0]->text(), "CallerID0");
    EXPECT_EQ(window.Text1->text(), "15");
    f.clock.advance(15000);
    EXPECT_FALSE(window.isVisible());
}

TEST(frmDialOutWindow, TheLineChoiceIsStoredWhenTheFieldLosesTheFocus)
{
    Started f;
    frmDialOut window(f.program->core, f.program->dialOut);
    for (const char* typed : {"2", "7", "x"}) {
        window.Combo1->setCurrentText(typed);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(window.Combo1, &out);
    }
    // Only a line 0 to 3 is kept; the settings journal shows the one stored.
    EXPECT_EQ(f.program->settings.ReadSetting("Config", "DialOut"), "2");
    EXPECT_TRUE(ReadAll(f.home.data() + "/settings.txt").contains("DialOut"));
    EXPECT_TRUE(f.messages.empty());
}

TEST(frmDialOutWindow, KeypadStarAndHashReachTheDialledNumber)
{
    Started f;
    ASSERT_TRUE(f.program->backend.simLines->setNextOutgoing(0, {SimOutgoing::Kind::Never, 0}));
    frmDialOut window(f.program->core, f.program->dialOut);
    window.cmdClear->click();
    window.cmdStar->click();
    for (int d : {7, 2})
        window.cmdNum[std::size_t(d)]->click();
    window.cmdHash->click();
    EXPECT_EQ(window.cmdStar->text(), "*");
    EXPECT_EQ(window.cmdHash->text(), "#");
    EXPECT_EQ(window.txtDialOut->text(), "*72#");
    window.cmdDial->click();
    EXPECT_TRUE(f.messages.empty());
    const SimCallRecord* call =
        f.program->backend.simLines->findCall(f.program->core.lineTable.line[0].hCall);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->dialledNumber, "*72#");
    window.cmdDrop->click();
}

TEST(frmDialOutWindow, ABusyOrUnansweredFarEndIsShownWhileTheWindowWaitsForDropCall)
{
    struct Case {
        const char* name;
        SimOutgoing outgoing;
        const char* shown;
        const char* journaled;
    };
    const Case cases[] = {
        {"busy", {SimOutgoing::Kind::Busy, 1500}, "Busy", "Line0Busy"},
        {"no answer", {SimOutgoing::Kind::Never, 30000}, "No Answer", "Line0No Answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started f;
        ASSERT_TRUE(f.program->backend.simLines->setNextOutgoing(0, c.outgoing));
        frmDialOut window(f.program->core, f.program->dialOut);
        window.cmdClear->click();
        QTest::keyClicks(window.txtDialOut, "5550188");
        window.cmdDial->click();
        EXPECT_EQ(window.lblFarEnd->text(), "");
        f.clock.advance(c.outgoing.afterMs + 1000);
        EXPECT_EQ(window.lblFarEnd->text(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(f.journal().join('\n').contains(c.journaled))
            << f.journal().join('\n').toStdString();
        EXPECT_FALSE(window.cmdDial->isEnabled());
        EXPECT_TRUE(window.cmdDrop->isEnabled());
        window.cmdDrop->click();
        f.clock.advance(1000);
        EXPECT_TRUE(window.cmdExit->isEnabled());
        // Shown until the next Dial.
        EXPECT_EQ(window.lblFarEnd->text(), QString::fromUtf8(c.shown));
        EXPECT_FALSE(f.journal().join('\n').contains("End of Recording"));
    }
}

TEST(frmDialOutWindow, IsModalToTheMainWindowOnlySoTheFarEndCanHangUpDuringACall)
{
    // As the program arranges them: the main window owns the dial-out window; the
    // simulated lines' far end is a window of its own.
    Started f;
    QWidget main;
    auto* mainButton = new QPushButton("Main", &main);
    main.resize(200, 100);
    main.show();
    frmSimLines farEnd(f.program->core, *f.program->backend.simLines);
    farEnd.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&farEnd));
    int mainClicks = 0;
    QObject::connect(mainButton, &QPushButton::clicked, [&mainClicks] { ++mainClicks; });
    ASSERT_TRUE(f.program->backend.simLines->setNextOutgoing(0, {SimOutgoing::Kind::Never, 0}));

    frmDialOut window(f.program->core, f.program->dialOut, &main);
    EXPECT_EQ(window.parentWidget(), &main);
    bool ran = false;
    OnNextModal([&](QWidget* modal) {
        ran = true;
        EXPECT_EQ(modal, &window);
        EXPECT_EQ(window.windowModality(), Qt::WindowModal);
        window.cmdClear->click();
        QTest::keyClicks(window.txtDialOut, "5550123");
        window.cmdDial->click();
        const std::uint32_t dialled = f.program->core.lineTable.line[0].hCall;
        ASSERT_NE(dialled, 0u);

        ClickAsTheMouseDoes(mainButton);
        EXPECT_EQ(mainClicks, 0) << "the main window is not blocked";

        // The far end hangs up through its own window while the call is dialled.
        farEnd.cboLine->setCurrentIndex(0);
        ClickAsTheMouseDoes(farEnd.cmdHangup);
        EXPECT_TRUE(farEnd.lblResult->text().startsWith("Done:"))
            << farEnd.lblResult->text().toStdString();
        f.clock.advance(1000);
        const SimCallRecord* call = f.program->backend.simLines->findCall(dialled);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->state, SimCallState::Idle);

        window.cmdDrop->click();
        window.cmdExit->click();
    });
    window.exec();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(window.isVisible());
}
