/*
 * Operates the window that plays the far end of simulated phone lines, and checks the events the
 * lines deliver. Most tests use a harness whose clock moves only when advanced, so ring and answer
 * times can be compared exactly as a trace of event@milliseconds. One test runs the whole program
 * on simulated lines instead, and follows a call through to a recording or a calibration question.
 * Actions in the window go to the line chosen in its combo box, and their outcome is read back
 * from its result label.
 */
#include "telephony/sim/frmSimLines.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SimHarness.h"
#include "tests/support/TestWave.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

struct SimWindowFixture {
    CoreFixture f;
    SimHarness h{
        {{"Simulated voice line 0", 0x1c, 0x30000}, {"Simulated voice line 1", 0x1c, 0x30000}}};
    std::uint32_t hLine1 = 0;
    frmSimLines window{f.core, h.lines};

    SimWindowFixture()
    {
        hLine1 = h.open(1);
        window.cboLine->setCurrentIndex(1);
    }
};

} // namespace

TEST(frmSimLinesWindow, RingsTheChosenLineWithItsCadenceAndCallerIdentity)
{
    SimWindowFixture s;
    EXPECT_EQ(s.window.cboLine->count(), 2);
    s.window.txtNumber->setText("5551234");
    s.window.txtName->setText("Ann Smith");
    // The identity is handed over before the ring. It reaches the program as callinfo after the
    // first ring, as the trace shows.
    s.window.cmdCallerId->click();
    s.window.spnRings->setValue(3);
    s.window.spnInterval->setValue(4500);
    s.window.cmdRing->click();
    EXPECT_TRUE(s.window.lblResult->text().startsWith("Done: Line1"));
    // Three rings 4500 ms apart fall at 0, 4500 and 9000, so advancing to 9000 just includes the
    // last one.
    s.h.clock.advance(9000);
    EXPECT_EQ(s.h.traceText(), "offering@0,ring1@0,callinfo@0,ring2@4500,ring3@9000");
    const SimCallRecord* call = s.h.lines.findCall(s.h.lines.currentCall(1));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->callerId.number, "5551234");
    EXPECT_EQ(call->callerId.name, "Ann Smith");

    // A second ring while the call is on the line is refused, and the window says so.
    s.window.cmdRing->click();
    EXPECT_TRUE(s.window.lblResult->text().startsWith("The line could not take this now: Line1"));
    s.window.cmdHangup->click();
    EXPECT_TRUE(s.window.lblResult->text().startsWith("Done:"));
    s.h.clock.advance(1000);
    // The event carries the time of the hangup, 9000, and not the 10000 the clock has reached by
    // now.
    EXPECT_TRUE(s.h.traceText().contains("disconnected@9000"));
}

TEST(frmSimLinesWindow, TheRingsStartAsTheChosenLinesFarEndRings)
{
    CoreFixture f;
    SimHarness h{
        {{"Simulated voice line 0", 0x1c, 0x30000}, {"Simulated voice line 1", 0x1c, 0x30000}}};
    // Line 1 measured rings 2000 ms apart; line 0 has learnt nothing.
    f.core.lineTable.line[1].ringInterval = {2100, 2100, 2100, 2100, 2100, 2150};
    frmSimLines window{f.core, h.lines};
    const struct {
        int line;
        int rings;
        int intervalMs;
    } expected[] = {{0, 7, 6000}, {1, 4, 2000}, {0, 7, 6000}};
    for (const auto& e : expected) {
        window.cboLine->setCurrentIndex(e.line);
        EXPECT_EQ(window.spnRings->value(), e.rings) << "line " << e.line;
        EXPECT_EQ(window.spnInterval->value(), e.intervalMs) << "line " << e.line;
    }
}

// The whole program on simulated lines, rung from the window as it proposes.
TEST(frmSimLinesWindow, ItsProposedRingsCalibrateALineAndLeaveAMessageOnALearntOne)
{
    struct Case {
        const char* what;
        bool calibrated;
    };
    for (const Case& c : {Case{"calibrated", true}, Case{"nothing learnt", false}}) {
        SCOPED_TRACE(c.what);
        ProgramFixture f;
        // The settings must be on disk before start() reads them. The other branch writes a plain
        // configuration with no ring measurements, so the program has to treat the line as
        // unlearnt.
        if (c.calibrated)
            f.writeCalibratedSettings(1, 4);
        else
            WriteAll(f.home.settingsFile(), "[Config]\nLanguage=0\nLine0=1\nTime=195\nSaveFile=" +
                                                f.home.data().toUtf8() + "/waveFiles/\n");
        ASSERT_TRUE(f.start());
        QFile::copy(f.home.root() + "/Greeting.wav", f.home.data() + "/Greeting.wav");
        frmSimLines window{f.program->core, *f.program->backend.simLines};
        // The ring count and interval are left as the window proposes them, since the proposal
        // itself is under test.
        window.cmdRing->click();
        // Long enough for the longest proposal: 7 rings 6000 ms apart end with a ring at 36000.
        f.clock.advance(45000);
        if (c.calibrated) {
            // Answered after four rings, the caller's message kept until the caller
            // hangs up: never taken for a pickup on an extension.
            window.cmdHangup->click();
            // Gives the program time to notice the hangup and finish the recording before the
            // files are counted.
            f.clock.advance(5000);
            ASSERT_EQ(f.recordings().size(), 1) << f.journal().join("\n").toStdString();
            EXPECT_TRUE(f.recordings().front().startsWith(u'A'))
                << f.recordings().front().toStdString();
        } else {
            EXPECT_TRUE(f.frontEnd->asked.contains("calibrated"))
                << f.journal().join("\n").toStdString();
            EXPECT_EQ(IniValue(f.settingsText(), "Config", "Line"), "1");
            EXPECT_TRUE(f.recordings().isEmpty());
        }
    }
}

TEST(frmSimLinesWindow, TheNextDialOutIsAnsweredBusyOrNeverAsChosen)
{
    struct Case {
        const char* option;
        int afterMs;
        const char* trace;
    };
    for (const Case c : {Case{"optBusy", 1500, "dialing@0,proceeding@0,busy@1500"},
                         Case{"optAnswer", 2000, "dialing@0,proceeding@0,connected@2000"},
                         Case{"optNever", 0, "dialing@0,proceeding@0"}}) {
        SimWindowFixture s;
        s.window.findChild<QRadioButton*>(c.option)->setChecked(true);
        s.window.spnAfter->setValue(c.afterMs);
        // Sets how the next outgoing call will be treated, so it must be clicked before
        // lineMakeCall.
        s.window.cmdNextDialOut->click();
        std::uint32_t hCall = 0;
        ASSERT_GT(s.h.lines.lineMakeCall(s.hLine1, hCall, "5550100", 0), 0);
        // Well past the longest delay of 2000 ms, so for optNever the trace ending at proceeding
        // shows that no answer came, not that the test stopped too early.
        s.h.clock.advance(10000);
        EXPECT_EQ(s.h.traceText(), c.trace) << c.option;
    }
}

TEST(frmSimLinesWindow, TalkingFromAFileGivesTheFarEndThatSound)
{
    SimWindowFixture s;
    const QString wave = s.f.home.root() + "/far.wav";
    // 4000 samples at 8000 Hz last 500 ms, the length the result label must name and the sample
    // count the call must hold.
    WriteTestWave(wave, 8000, 1, std::vector<std::int16_t>(4000, 1000));
    s.window.spnRings->setValue(2);
    // Ringing puts a call on the line; the sound is attached to that call, where the test looks
    // for it.
    s.window.cmdRing->click();
    s.window.txtSoundFile->setText(wave);
    s.window.cmdTalkFile->click();
    EXPECT_TRUE(s.window.lblResult->text().contains("500 ms"));
    const SimCallRecord* call = s.h.lines.findCall(s.h.lines.currentCall(1));
    ASSERT_NE(call, nullptr);
    ASSERT_NE(call->farAudio, nullptr);
    EXPECT_EQ(call->farAudio->size(), 4000u);

    s.window.txtSoundFile->setText(s.f.home.root() + "/none.wav");
    s.window.cmdTalkFile->click();
    EXPECT_TRUE(s.window.lblResult->text().startsWith("The sound file could not be read:"));
}

TEST(frmSimLinesWindow, SpeaksTheInterfaceLanguage)
{
    for (const int base : {1000, 2000}) {
        CoreFixture f;
        // The language is set before the window is built. The base is added to a text number, so
        // the title is entry 2370 for the first base and 3370 for the second.
        f.core.texts.setLanguageBase(base);
        SimHarness h;
        frmSimLines window(f.core, h.lines);
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(TextTable::Entry(1370 + base)));
        EXPECT_EQ(window.cmdHangup->text(), QString::fromUtf8(TextTable::Entry(1388 + base)));
    }
}
