#include "config/SetupDialog.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/DevCapsTelephony.h"

#include <gtest/gtest.h>

namespace {

using Device = DevCapsTelephony::Device;
constexpr std::uint32_t kVoice = 0x8 | 0x4;

struct NoticeSetupFixture : CoreFixture {
    DevCapsTelephony telephony;
    SetupDialog dialog{core};

    explicit NoticeSetupFixture(std::vector<Device> devices)
    {
        telephony.devices = std::move(devices);
        core.telephony = &telephony;
        core.lineTable.hLineApp = 7;
        core.lineTable.lineApiVersion = 0x20000;
        core.lineTable.lineDeviceCount = static_cast<int>(telephony.devices.size());
        core.lineTable.calibrationDone = true;
        core.hooks.PressExit = [] {};
        SetMessagePresenter([this](const MessageRequest& r) { messages.push_back(r); });
        settings.WriteSetting("Config", "SaveFile", home.data() + "/rec/");
        dialog.Install();
    }
    QString journalText() const
    {
        return QString::fromUtf8(ReadAll(home.data() + "/settings.txt"));
    }
};

} // namespace

TEST(NoticeSetup, ShowsTheStoredNoticeAndTheLinesThatCannotPlayIt)
{
    struct Case {
        const char* what;
        std::vector<Device> devices;
        QString note;
    };
    const Case cases[] = {
        {"SIP and simulated lines play while they record",
         {{"SIP line", kVoice, 0, 4000, true}, {"Simulated", kVoice, 0, 0, true}},
         ""},
        {"a half-duplex voice modem is named",
         {{"SIP line", kVoice, 0, 4000, true}, {"Voice modem", kVoice, 0, 0, false}},
         "These lines cannot play and record at once (a voice modem), so the other party "
         "hears no recording notice on them: 1"},
        {"a line without voice is none of its concern",
         {{"Data modem", 0x10, 0, 0, false}, {"Voice modem", kVoice, 0, 0, false}},
         "These lines cannot play and record at once (a voice modem), so the other party "
         "hears no recording notice on them: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoticeSetupFixture f(c.devices);
        f.settings.WriteSetting("Notice", "Beep", "15");
        f.settings.WriteSetting("Notice", "Announce", "Recorded.wav");
        f.dialog.Form_Load();
        EXPECT_EQ(f.dialog.fields().notice.txtNoticeBeep, "15");
        EXPECT_EQ(f.dialog.fields().notice.txtNoticeAnnounce, "Recorded.wav");
        EXPECT_EQ(f.dialog.fields().notice.lblNoticeLines, c.note);
    }
}

TEST(NoticeSetup, SaveStoresWhatChangedAndNothingForANoticeNeverSet)
{
    struct Case {
        const char* what;
        QString beep, announce;
        QString storedBeep, storedAnnounce; // "<missing>" when not written
    };
    const Case cases[] = {
        {"left as it was", "0", "", "<missing>", "<missing>"},
        {"a tone every 15 s", "15", "", "15", "<missing>"},
        {"an announcement, its name trimmed", "0", " Recorded.wav ", "<missing>", "Recorded.wav"},
        {"no number is no tone", "often", "", "<missing>", "<missing>"},
        {"a negative interval is no tone", "-4", "", "<missing>", "<missing>"},
        {"whole seconds", "7.6", "", "8", "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoticeSetupFixture f({{"SIP line", kVoice, 0, 4000, true}});
        f.dialog.Form_Load();
        f.dialog.fields().Check1[0] = true;
        f.dialog.fields().notice.txtNoticeBeep = c.beep;
        f.dialog.fields().notice.txtNoticeAnnounce = c.announce;
        ASSERT_EQ(f.dialog.cmdSave_Click(), SetupDialog::SaveStatus::Saved);
        EXPECT_EQ(f.settings.ReadSetting("Notice", "Beep", "<missing>"), c.storedBeep);
        EXPECT_EQ(f.settings.ReadSetting("Notice", "Announce", "<missing>"), c.storedAnnounce);
        EXPECT_EQ(f.journalText().contains("Notice@"),
                  c.storedBeep != "<missing>" || c.storedAnnounce != "<missing>");
    }
}

TEST(NoticeSetup, ClearingTheNoticeStoresItsEnd)
{
    NoticeSetupFixture f({{"SIP line", kVoice, 0, 4000, true}});
    f.settings.WriteSetting("Notice", "Beep", "15");
    f.settings.WriteSetting("Notice", "Announce", "Recorded.wav");
    f.dialog.Form_Load();
    f.dialog.fields().Check1[0] = true;
    f.dialog.fields().notice.txtNoticeBeep = "0";
    f.dialog.fields().notice.txtNoticeAnnounce = "";
    ASSERT_EQ(f.dialog.cmdSave_Click(), SetupDialog::SaveStatus::Saved);
    EXPECT_EQ(f.settings.ReadSetting("Notice", "Beep", "<missing>"), "0");
    EXPECT_EQ(f.settings.ReadSetting("Notice", "Announce", "<missing>"), "");
}
