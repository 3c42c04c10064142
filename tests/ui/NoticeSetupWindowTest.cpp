/*
 * Opens the setup window over a core fixture and follows the recording notice both ways: from
 * stored settings into its frame, and from typed text back into the settings when Save is clicked.
 * Settings, line devices and the exit hook are in place before the dialog model is built and
 * installed, and the window comes last. The same steps run with and without a voice modem beside
 * the SIP line.
 */
#include "config/SetupDialog.h"
#include "config/frmSetup.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/DevCapsTelephony.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(frmSetupNotice, ShowsTheNoticeTheLinesThatCannotPlayItAndStoresWhatIsTyped)
{
    struct Case {
        const char* what;
        bool modem;
    };
    for (const Case c :
         {Case{"a voice modem beside a SIP line", true}, Case{"a SIP line alone", false}}) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case: the first round stores Recorded.wav, and the second expects
        // the announce field to be empty again.
        CoreFixture f;
        DevCapsTelephony telephony;
        telephony.devices = {{"SIP line (sip:alice@127.0.0.1)", 0xc, 0, 6000, true}};
        if (c.modem)
            telephony.devices.push_back({"Voice Modem", 0x1c, 0, 0, false});
        f.core.telephony = &telephony;
        f.core.lineTable.hLineApp = 1;
        f.core.lineTable.lineDeviceCount = static_cast<int>(telephony.devices.size());
        f.core.lineTable.calibrationDone = true;
        int exits = 0;
        f.core.hooks.PressExit = [&exits] { ++exits; };
        f.settings.WriteSetting("Config", "Line0", "1");
        f.settings.WriteSetting("Config", "SaveFile", f.home.root() + "/calls/");
        f.settings.WriteSetting("Notice", "Beep", "15");
        SetupDialog model(f.core);
        model.Install();
        frmSetup window(f.core, model);
        window.show();

        auto* box = window.findChild<QGroupBox*>("FrameNotice");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), "Recording notice");
        auto* beep = window.findChild<QLineEdit*>("txtNoticeBeep");
        auto* announce = window.findChild<QLineEdit*>("txtNoticeAnnounce");
        auto* lines = window.findChild<QLabel*>("lblNoticeLines");
        ASSERT_TRUE(beep && announce && lines);
        EXPECT_EQ(beep->text(), "15");
        EXPECT_EQ(announce->text(), "");
        // A child widget counts as visible only once its window is shown, so show() has to come
        // before this check.
        EXPECT_EQ(lines->isVisible(), c.modem);
        if (c.modem) {
            EXPECT_TRUE(lines->text().endsWith("hears no recording notice on them: 1"))
                << lines->text().toStdString();
        }

        // keyClicks types at the cursor and replaces nothing, so without the clear the 15 would
        // stay in the field beside the 20.
        beep->clear();
        QTest::keyClicks(beep, "20");
        QTest::keyClicks(announce, "Recorded.wav");
        window.findChild<QPushButton*>("cmdSave")->click();
        EXPECT_EQ(exits, 1);
        EXPECT_EQ(f.settings.ReadSetting("Notice", "Beep"), "20");
        EXPECT_EQ(f.settings.ReadSetting("Notice", "Announce"), "Recorded.wav");
    }
}
