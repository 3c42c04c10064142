/*
 * Checks the setup dialog from loading its fields to saving them. Form_Load() asks the telephony
 * layer about each line, reads the stored settings and fills both the fields and the copy in
 * core.setup that the rest of the program reads. cmdSave_Click() checks and stores the fields in a
 * fixed order, then shows a message, unloads the dialog and ends the program. Because of that
 * order, a refusal halfway leaves the earlier values stored. The fixture replaces telephony,
 * message boxes and program exit, so tests can compare what happened and in which order.
 */
#include "config/SetupDialog.h"
#include "config/EnsureFolderPath.h"
#include "config/SessionAutostart.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/DevCapsTelephony.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using Device = DevCapsTelephony::Device;
constexpr std::uint32_t kVoiceModem = 0x8 | 0x4 | 0x10; // automated + interactive + data

// The dialog is built on the core that CoreFixture supplies, and core in turn points at the
// telephony member. A test changes core or the stored settings first and calls Form_Load()
// afterwards, since loading is what picks the changes up.
struct SetupFixture : CoreFixture {
    DevCapsTelephony telephony;
    SetupDialog dialog{core};
    QStringList trace;

    explicit SetupFixture(std::vector<Device> devices = {})
    {
        telephony.devices = std::move(devices);
        core.telephony = &telephony;
        core.lineTable.hLineApp = 7;
        core.lineTable.lineApiVersion = 0x20000;
        // Clamped to the number of rows the dialog has: six devices still give a count of four.
        core.lineTable.lineDeviceCount =
            std::min(static_cast<int>(telephony.devices.size()), kLineCount);
        core.lineTable.calibrationDone = true;
        // Intervals other than zero make the lines count as calibrated. Otherwise the rings field
        // would be held at 8 in tests that are about something else.
        for (auto& line : core.lineTable.line)
            line.ringInterval = {4100, 4100, 4100, 4100, 4100, 4150};
        // Exit only leaves a mark in the trace, and message boxes go to the same list, so one
        // comparison shows what came first.
        core.hooks.PressExit = [this] { trace << "exit"; };
        SetMessagePresenter([this](const MessageRequest& r) {
            messages.push_back(r);
            trace << "box:" + r.text.trimmed();
        });
        dialog.Install();
    }
    QStringList journalLines() const
    {
        QString text = QString::fromUtf8(ReadAll(home.data() + "/settings.txt"));
        QStringList lines = text.split("\r\n");
        // The text ends in a line end, so split() gives an empty last item. An empty text gives
        // just that one item, and the result is then an empty list.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    QString read(const QString& section, const QString& key) const
    {
        // The odd default tells a key that was never stored from one stored as empty.
        return settings.ReadSetting(section, key, "<missing>");
    }
};

// One device and what the dialog makes of it: the text of its row, whether its box can be ticked
// and the media mode kept for the line.
struct RowCase {
    const char* what;
    Device device;
    QString row;
    bool enabled;
    std::uint32_t mediaMode;
};

} // namespace

TEST(SetupDialogLoad, EachDeviceGetsTheRowFormOfItsCapabilities)
{
    // The number in brackets is the device's whole set of media bits in decimal: 8 + 4 + 16 gives
    // [28]. Of these the line keeps 8 if present, else 4, else 0. A device with neither keeps its
    // name in the row but cannot be ticked, while one that is refused or has no name before a NUL
    // is an invalid line.
    const RowCase cases[] = {
        {"automated voice", {"Voice Modem", kVoiceModem, 0}, "Voice Modem  [28]", true, 8},
        {"interactive voice only", {"Fax Voice", 0x4 | 0x10, 0}, "Fax Voice  [20]", true, 4},
        {"automated voice only", {"Auto", 0x8, 0}, "Auto  [8]", true, 8},
        {"no voice",
         {"Data Modem", 0x10, 0},
         "Data Modem  [16] [Line does not support voice]",
         false,
         0},
        {"no media modes", {"Odd", 0, 0}, "Odd  [0] [Line does not support voice]", false, 0},
        {"caps refused",
         {"Voice Modem", kVoiceModem, tapi::LINEERR_NODRIVER},
         "Invalid type of line",
         false,
         0},
        {"empty name", {"", kVoiceModem, 0}, "Invalid type of line", false, 0},
        {"name ends at NUL", {QString("Modem") + QChar(0) + "junk", 0x8, 0}, "Modem  [8]", true, 8},
        {"name starting with NUL",
         {QString(QChar(0)) + "junk", 0x8, 0},
         "Invalid type of line",
         false,
         0},
        {"all media bits", {"Top", 0xFFFFFFFFu, 0}, "Top  [4294967295]", true, 8},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetupFixture f({c.device});
        // A leftover value that fits no case, so a 0 afterwards shows that loading has overwritten
        // it.
        f.core.lineTable.line[0].lineMediaMode = 99;
        f.dialog.Form_Load();
        const auto& fields = f.dialog.fields();
        EXPECT_EQ(fields.txtLine[0], c.row);
        EXPECT_EQ(fields.Check1Enabled[0], c.enabled);
        EXPECT_EQ(f.core.lineTable.line[0].lineMediaMode, c.mediaMode);
        // The row text has to reach the core's copy too, not just the field.
        EXPECT_EQ(f.core.setup.txtLine[0], c.row);
        for (int i = 1; i < kLineCount; ++i) {
            EXPECT_EQ(fields.txtLine[i], "No Line");
            EXPECT_FALSE(fields.Check1Enabled[i]);
        }
    }
}

TEST(SetupDialogLoad, OnlyDevicesZeroToThreeAreAskedWithTheNegotiatedVersion)
{
    SetupFixture f({{"A", 8, 0}, {"B", 4, 0}, {"C", 16, 0}, {"D", 8, 0}, {"E", 8, 0}, {"F", 8, 0}});
    f.core.lineTable.lineDeviceCount = 6; // a service that was not clamped at start-up
    f.dialog.Form_Load();
    // Six devices but four calls: E and F have no row and are never asked. The test stops on
    // another count, as the loop indexes the calls.
    ASSERT_EQ(f.telephony.devCapsCalls.size(), 4u);
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(f.telephony.devCapsCalls[k].device, k);
        EXPECT_EQ(f.telephony.devCapsCalls[k].hLineApp, 7u);
        EXPECT_EQ(f.telephony.devCapsCalls[k].apiVersion, 0x20000u);
    }
    EXPECT_EQ(f.dialog.fields().txtLine,
              (std::array<QString, 4>{"A  [8]", "B  [4]", "C  [16] [Line does not support voice]",
                                      "D  [8]"}));
    // C offers only 16, which is no voice mode, so its line gets 0.
    const std::array<std::uint32_t, 4> modes{8, 4, 0, 8};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.core.lineTable.line[i].lineMediaMode, modes[i]);
}

TEST(SetupDialogLoad, WithoutDevicesEveryRowIsNoLineAndNothingCanBeSelected)
{
    SetupFixture f;
    f.core.telephony = nullptr; // also what a failed initialisation leaves
    // A mode left over from before must be cleared, even with no telephony to ask.
    f.core.lineTable.line[2].lineMediaMode = 8;
    f.dialog.Form_Load();
    for (int i = 0; i < kLineCount; ++i) {
        EXPECT_EQ(f.dialog.fields().txtLine[i], "No Line");
        EXPECT_FALSE(f.dialog.fields().Check1Enabled[i]);
        EXPECT_EQ(f.core.lineTable.line[i].lineMediaMode, 0u);
    }
}

TEST(SetupDialogLoad, FieldsComeFromTheStoredSettings)
{
    SetupFixture f({{"A", 8, 0}, {"B", 16, 0}});
    f.settings.WriteSetting("Config", "Line0", "1");
    f.settings.WriteSetting("Config", "Line1", "1"); // ticked although its box is disabled
    f.settings.WriteSetting("Config", "Line2", "2"); // not a box state
    f.settings.WriteSetting("Config", "Line3", "0");
    f.settings.WriteSetting("Config", "Rings", "3");
    // Stored with 15 seconds on top of what the user typed, so 75 is shown as 60.
    f.settings.WriteSetting("Config", "Time", "75");
    f.settings.WriteSetting("Config", "SaveFile", "/rec/");
    f.settings.WriteSetting("Config", "Language", "2");
    f.settings.WriteSetting("Config", "PopCallID", "1");
    f.settings.WriteSetting("Config", "MinOnStart", "1");
    f.dialog.Form_Load();
    const auto& fields = f.dialog.fields();
    // Only a stored "1" ticks a box. Line1 stays ticked although its box is disabled: the two
    // states are kept apart.
    EXPECT_EQ(fields.Check1, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(fields.Check1Enabled, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(fields.txtRings, "3");
    EXPECT_TRUE(fields.txtRingsEnabled);
    EXPECT_EQ(fields.txtTime, "60");
    EXPECT_EQ(fields.txtSaveFile, "/rec/");
    EXPECT_EQ(fields.Option1, 2);
    EXPECT_TRUE(fields.ChkPopCallId);
    EXPECT_TRUE(fields.ChkMinOnStart);
    // The two options are also copied to the line table, so they hold without a save.
    EXPECT_EQ(f.core.lineTable.popCallerId, 1);
    EXPECT_EQ(f.core.lineTable.minimizeOnStart, 1);
    EXPECT_EQ(f.core.setup.txtRings, "3");
    EXPECT_TRUE(f.core.setup.loaded);
}

TEST(SetupDialogLoad, DefaultsWhenNothingIsStored)
{
    SetupFixture f;
    f.dialog.Form_Load();
    const auto& fields = f.dialog.fields();
    EXPECT_EQ(fields.Check1, (std::array<bool, 4>{}));
    EXPECT_EQ(fields.txtRings, "8");
    // The default limit of 195 less the 15 seconds that saving adds.
    EXPECT_EQ(fields.txtTime, "180");
    EXPECT_EQ(fields.txtSaveFile, f.home.data() + "/waveFiles/");
    EXPECT_EQ(fields.Option1, 0);
    EXPECT_FALSE(fields.ChkPopCallId);
    EXPECT_FALSE(fields.ChkMinOnStart);
    EXPECT_EQ(f.core.lineTable.popCallerId, 0);
}

TEST(SetupDialogLoad, OddStoredValuesGiveUsableFields)
{
    struct Case {
        const char* key;
        const char* stored;
        QString txtTime;
        int language;
    };
    // Text that is no number reads as 0, so "abc" shows as 0 - 15 = -15, and fractions are kept. A
    // language outside the choices falls back to 0, while "1x" reads as 1. A case sets one key, so
    // the other column shows its default.
    const Case cases[] = {
        {"Time", "abc", "-15", 0},    {"Time", "200.5", "185.5", 0}, {"Language", "7", "180", 0},
        {"Language", "-1", "180", 0}, {"Language", "1x", "180", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        SetupFixture f;
        f.settings.WriteSetting("Config", c.key, c.stored);
        f.dialog.Form_Load();
        EXPECT_EQ(f.dialog.fields().txtTime, c.txtTime);
        EXPECT_EQ(f.dialog.fields().Option1, c.language);
    }
}

TEST(SetupDialogLoad, AnUncalibratedLineForcesEightRingsAndLocksTheField)
{
    struct Case {
        const char* what;
        bool calibrationDone;
        int zeroIntervalLine; // -1: all lines calibrated
        const char* line1Selected;
        bool forced;
    };
    // The field is held at 8 when calibration was never done, or when a ticked line has no first
    // interval. An unticked line without one does not matter.
    const Case cases[] = {
        {"calibrated, selected", true, -1, "1", false},
        {"never calibrated", false, -1, "1", true},
        {"selected line without Param1", true, 1, "1", true},
        {"unselected line without Param1", true, 1, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupFixture f({{"A", 8, 0}, {"B", 8, 0}});
        f.core.lineTable.calibrationDone = c.calibrationDone;
        // A zero in the first interval is what marks a line without calibration.
        if (c.zeroIntervalLine >= 0)
            f.core.lineTable.line[c.zeroIntervalLine].ringInterval[0] = 0;
        f.settings.WriteSetting("Config", "Line1", c.line1Selected);
        f.settings.WriteSetting("Config", "Rings", "3");
        f.dialog.Form_Load();
        EXPECT_EQ(f.dialog.fields().txtRings, c.forced ? "8" : "3");
        EXPECT_EQ(f.dialog.fields().txtRingsEnabled, !c.forced);
        // The forced 8 has to be in the core's copy as well, because calls read the rings from
        // there.
        EXPECT_EQ(f.core.setup.txtRings, c.forced ? "8" : "3");
    }
}

// A SIP line rings on its own clock and learns no cadence: only lines that learn
// one hold the field at 8, and the held field says why.
TEST(SetupDialogLoad, OnlyLinesThatLearnTheirCadenceHoldTheRings)
{
    const Device sip{"SIP line (sip:alice@127.0.0.1)", 0xc, 0, 6000};
    const Device modem{"Voice Modem", kVoiceModem, 0};
    struct Case {
        const char* what;
        std::vector<Device> devices;
        bool calibrationDone;
        bool held;
    };
    // What decides is whether a ticked line still has a cadence to learn. The SIP line never holds
    // the field, but it does not release it either: beside a modem that has learnt nothing, the
    // modem still forces 8.
    const Case cases[] = {
        {"one SIP line, as a newcomer sets it up", {sip}, false, false},
        {"two SIP lines", {sip, sip}, false, false},
        {"a SIP line beside a modem that has learnt nothing", {sip, modem}, false, true},
        {"a SIP line beside a modem that has learnt", {sip, modem}, true, false},
        {"a modem that has learnt nothing", {modem}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupFixture f(c.devices);
        f.core.lineTable.calibrationDone = c.calibrationDone;
        // When calibration is not done, the intervals set by the fixture are cleared too, as on a
        // new system.
        for (auto& line : f.core.lineTable.line)
            if (!c.calibrationDone)
                line.ringInterval = {};
        // Ticks one box per device, since only ticked lines have a say in holding the field.
        for (std::size_t i = 0; i < c.devices.size(); ++i)
            f.settings.WriteSetting("Config", QStringLiteral("Line%1").arg(i), "1");
        f.settings.WriteSetting("Config", "Rings", "2");
        f.dialog.Form_Load();
        const SetupDialog::Fields& fields = f.dialog.fields();
        EXPECT_EQ(fields.txtRings, c.held ? "8" : "2");
        EXPECT_EQ(fields.txtRingsEnabled, !c.held);
        // The tooltip must be empty again when the field is free, or it would explain a lock that
        // is not there.
        EXPECT_EQ(fields.txtRingsToolTip, c.held ? f.core.LoadText(1910) : QString());
        EXPECT_EQ(f.core.setup.txtRings, c.held ? "8" : "2");
    }
}

TEST(SetupDialogLoad, ReadingTheRingsFieldLoadsTheDialogWhenItIsNotLoaded)
{
    SetupFixture f({{"A", 8, 0}});
    f.settings.WriteSetting("Config", "Rings", "4");
    // No Form_Load() was called: core.txtRings() loads the dialog itself. With one device, each
    // load makes one capability call, so the number of calls counts the loads.
    EXPECT_EQ(f.core.txtRings(), "4");
    EXPECT_EQ(f.telephony.devCapsCalls.size(), 1u);
    EXPECT_EQ(f.core.lineTable.line[0].lineMediaMode, 8u);

    // Typed while open: calls use it at once, without a new load.
    f.dialog.setRings("2");
    EXPECT_EQ(f.core.txtRings(), "2");
    EXPECT_EQ(f.telephony.devCapsCalls.size(), 1u);

    // Exit keeps nothing typed; the next read loads from the store again.
    f.dialog.cmdExit_Click();
    // Exit only marks the copy as not loaded. The next txtRings() sees that, loads again and so
    // replaces the typed 2 with the stored 4.
    EXPECT_FALSE(f.core.setup.loaded);
    EXPECT_EQ(f.core.setup.txtRings, "2"); // until that read, the last values stay
    EXPECT_EQ(f.core.txtRings(), "4");
    EXPECT_EQ(f.telephony.devCapsCalls.size(), 2u);
    EXPECT_EQ(f.read("Config", "Rings"), "4");
    EXPECT_TRUE(f.journalLines().isEmpty());
}

namespace {
SetupFixture& Prepared(SetupFixture& f)
{
    f.settings.WriteSetting("Config", "Line0", "1");
    f.settings.WriteSetting("Config", "Line2", "1");
    f.settings.WriteSetting("Line1", "Param1", "4100");
    f.settings.WriteSetting("Config", "Rings", "3");
    f.settings.WriteSetting("Config", "Language", "1");
    f.settings.WriteSetting("Config", "PopCallID", "1");
    f.dialog.Form_Load();
    // Left without its closing slash on purpose; saving adds it.
    f.dialog.fields().txtSaveFile = f.home.root() + "/rec";
    return f;
}
} // namespace

TEST(SetupDialogSave, StoresEverythingInOrderThenEndsTheProgram)
{
    SetupFixture f({{"Voice Modem", kVoiceModem, 0}, {"Data Modem", 0x10, 0}});
    Prepared(f);
    EXPECT_EQ(f.dialog.fields().cboBlockAction, BlockAction::HangUp) << "the default";
    f.dialog.fields().cboBlockAction = BlockAction::Message;
    EXPECT_EQ(f.dialog.cmdSave_Click(), SetupDialog::SaveStatus::Saved);

    const QString folder = f.home.root() + "/rec/";
    // Fifteen lines in the order they are stored. Other tests count on this order: four line
    // choices, then the time, then the folder, so a refusal leaves four or five lines.
    EXPECT_EQ(f.journalLines(),
              QStringList({"Config@Line0@1", "Config@Line1@0", "Config@Line2@1", "Config@Line3@0",
                           "Config@Time@195", "Config@SaveFile@" + folder, "Config@Rings@3",
                           "Config@Language@1", "Modem@Line0@Voice Modem  [28]",
                           "Modem@Line1@Data Modem  [16] [Line does not support voice]",
                           "Modem@Line2@No Line", "Modem@Line3@No Line", "Config@PopCallID@1",
                           "Config@MinOnStart@0", "Blocking@Action@message"}));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A save sets Param1 to 0 for lines that are not ticked, so they count as uncalibrated when
    // ticked later. Line0 is ticked and left alone. These resets are not journaled.
    EXPECT_EQ(f.read("Line1", "Param1"), "0");
    EXPECT_EQ(f.read("Line3", "Param1"), "0");
    EXPECT_EQ(f.read("Line0", "Param1"), "<missing>");
    EXPECT_EQ(f.read("Config", "PopCallId"), "1");
    EXPECT_EQ(f.core.lineTable.maxRecordSeconds, 195);
    // The message has to come before the exit, or nobody would see it.
    EXPECT_EQ(f.trace, QStringList({"box:Setting is complete,please reload Parlowin", "exit"}));
    EXPECT_EQ(f.messages.back().title, "Parlowin");
    EXPECT_FALSE(f.dialog.isLoaded());
    EXPECT_FALSE(f.core.setup.loaded);
}

TEST(SetupDialogSave, AnEmptyRingsFieldLeavesOutItsLine)
{
    SetupFixture f({{"Voice Modem", kVoiceModem, 0}});
    Prepared(f);
    f.dialog.setRings("");
    EXPECT_EQ(f.dialog.cmdSave_Click(), SetupDialog::SaveStatus::Saved);
    const QStringList lines = f.journalLines();
    // The usual fifteen lines without the one for the rings. The value stored earlier stays, so an
    // empty field means "leave as it is" and not "clear".
    EXPECT_EQ(lines.size(), 14);
    EXPECT_EQ(lines.filter("@Rings@").size(), 0);
    EXPECT_EQ(f.read("Config", "Rings"), "3");
}

TEST(SetupDialogSave, NoSelectedLineIsOnlyAWarning)
{
    SetupFixture f;
    f.dialog.Form_Load();
    f.dialog.fields().txtSaveFile = f.home.root() + "/rec/";
    EXPECT_EQ(f.dialog.cmdSave_Click(), SetupDialog::SaveStatus::Saved);
    // The warning comes first and does not stop the save, which goes on to store its fifteen lines
    // and exit.
    EXPECT_EQ(f.trace, QStringList({"box:Please select line",
                                    "box:Setting is complete,please reload Parlowin", "exit"}));
    EXPECT_EQ(f.journalLines().size(), 15);
    EXPECT_EQ(f.read("Config", "Rings"), "8");
}

TEST(SetupDialogSave, AnUncalibratedSystemStoresEightRings)
{
    SetupFixture f({{"A", 8, 0}});
    f.core.lineTable.calibrationDone = false;
    f.settings.WriteSetting("Config", "Rings", "2");
    // Loading already puts 8 in the field, so the save stores 8 in place of the user's 2.
    f.dialog.Form_Load();
    f.dialog.fields().txtSaveFile = f.home.root() + "/rec/";
    f.dialog.cmdSave_Click();
    EXPECT_EQ(f.read("Config", "Rings"), "8");
}

TEST(SetupDialogSave, RefusalsStopAtTheFirstEmptyFieldWithWhatCameBeforeStored)
{
    struct Case {
        const char* what;
        QString txtTime;
        QString txtSaveFile;
        SetupDialog::SaveStatus status;
        SetupDialog::Field focus;
        int journalLines;
        QString box;
    };
    // The time is checked before the folder, so with both empty only the time is complained about.
    // The journal then holds the four line choices, or five lines once the time has been stored
    // too.
    const Case cases[] = {
        {"time empty", "", "/x/", SetupDialog::SaveStatus::TimeMissing, SetupDialog::Field::txtTime,
         4, "Please set the stop recording timer"},
        {"time and folder empty", "", "", SetupDialog::SaveStatus::TimeMissing,
         SetupDialog::Field::txtTime, 4, "Please set the stop recording timer"},
        {"folder empty", "60", "", SetupDialog::SaveStatus::FolderMissing,
         SetupDialog::Field::txtSaveFile, 5, "Please select the path of your wave files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupFixture f({{"A", 8, 0}});
        Prepared(f);
        f.dialog.fields().txtTime = c.txtTime;
        f.dialog.fields().txtSaveFile = c.txtSaveFile;
        EXPECT_EQ(f.dialog.cmdSave_Click(), c.status);
        EXPECT_EQ(f.dialog.focus(), c.focus);
        EXPECT_EQ(f.journalLines().size(), c.journalLines);
        // One box and no exit: after a refusal the dialog stays open, with the focus on the field
        // to be filled.
        EXPECT_EQ(f.trace, QStringList({"box:" + c.box}));
        EXPECT_EQ(f.read("Line1", "Param1"), "0"); // line choices are already stored
        EXPECT_TRUE(f.dialog.isLoaded());
    }
}

TEST(SetupDialogSave, TheTimeLimitIsTheEntryPlusFifteen)
{
    struct Case {
        QString entry;
        QString stored;
        int maxRecordSeconds;
    };
    // "abc" counts as 0 and "60s" as 60 before the 15 is added. The store keeps fractions, but the
    // running limit is whole seconds with halves going to the even number: 15.5 becomes 16, and
    // 16.5 becomes 16 as well.
    const Case cases[] = {{"180", "195", 195},
                          {"abc", "15", 15},
                          {"60s", "75", 75},
                          {"0.5", "15.5", 16},
                          {"1.5", "16.5", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        SetupFixture f;
        Prepared(f);
        f.dialog.fields().txtTime = c.entry;
        f.dialog.cmdSave_Click();
        EXPECT_EQ(f.read("Config", "Time"), c.stored);
        EXPECT_EQ(f.core.lineTable.maxRecordSeconds, c.maxRecordSeconds);
    }
}

TEST(SetupDialogSave, TheFolderGetsItsSlashAndEveryMissingLevel)
{
    SetupFixture f;
    Prepared(f);
    // One level exists already and two are missing, so the save has to step over the first and
    // make the others.
    QDir().mkpath(f.home.root() + "/Rec");
    f.dialog.fields().txtSaveFile = f.home.root() + "/Rec/Day/Late";
    EXPECT_EQ(f.dialog.cmdSave_Click(), SetupDialog::SaveStatus::Saved);
    EXPECT_TRUE(QFileInfo(f.home.root() + "/Rec/Day/Late").isDir());
    EXPECT_EQ(f.read("Config", "SaveFile"), f.home.root() + "/Rec/Day/Late/");
    // The field is updated too, so it shows the path exactly as stored.
    EXPECT_EQ(f.dialog.fields().txtSaveFile, f.home.root() + "/Rec/Day/Late/");
}

TEST(SetupDialogSave, ARelativeFolderIsTakenInsideTheDataFolder)
{
    SetupFixture f;
    Prepared(f);
    f.dialog.fields().txtSaveFile = "calls";
    EXPECT_EQ(f.dialog.cmdSave_Click(), SetupDialog::SaveStatus::Saved);
    // The stored path is absolute, so it does not depend on the folder the program is started
    // from.
    EXPECT_EQ(f.read("Config", "SaveFile"), f.home.data() + "/calls/");
    EXPECT_TRUE(QFileInfo(f.home.data() + "/calls").isDir());
}

TEST(SetupDialogSave, AFolderThatCannotBeCreatedIsReportedWithItsPath)
{
    SetupFixture f;
    Prepared(f);
    // A file in the middle of the path cannot become a folder, whoever runs the test.
    WriteAll(f.home.root() + "/blocker", "a file where a folder should be");
    f.dialog.fields().txtSaveFile = f.home.root() + "/blocker/rec/";
    EXPECT_EQ(f.dialog.cmdSave_Click(), SetupDialog::SaveStatus::FolderNotCreated);
    ASSERT_EQ(f.messages.size(), 1u);
    // The message names the level that failed, not just the whole path that was typed.
    EXPECT_TRUE(f.messages[0].text.contains(f.home.root() + "/blocker/"));
    EXPECT_EQ(f.dialog.focus(), SetupDialog::Field::txtSaveFile);
    // The line choices and the time were stored before the folder was tried. SaveFile is not, so
    // the settings never point to a folder that could not be made.
    EXPECT_EQ(f.journalLines().size(), 5);
    EXPECT_EQ(f.read("Config", "SaveFile"), "<missing>");
    EXPECT_TRUE(f.trace.filter("exit").isEmpty());
}

TEST(EnsureFolderPath, CreatesMissingLevelsTopDownAndLeavesExistingOnes)
{
    TempHome home;
    const QString root = home.root();
    // An empty error means success. On failure the error is the path of the level that could not
    // be made.
    EXPECT_EQ(EnsureFolderPath(root + "/a/b/c/").error(), "");
    EXPECT_TRUE(QFileInfo(root + "/a/b/c").isDir());
    WriteAll(root + "/a/keep.txt", "x");
    // Shares /a/b with the call before, and what lies in those folders must stay.
    EXPECT_EQ(EnsureFolderPath(root + "/a/b/d/").error(), "");
    EXPECT_EQ(ReadAll(root + "/a/keep.txt"), "x");
    // The root has no level to make, so this succeeds without doing anything.
    EXPECT_EQ(EnsureFolderPath("/").error(), "");
    // Only levels ended by a slash are folders: the last name is left alone.
    EXPECT_EQ(EnsureFolderPath(root + "/e/name").error(), "");
    EXPECT_TRUE(QFileInfo(root + "/e").isDir());
    EXPECT_FALSE(QFileInfo::exists(root + "/e/name"));
    WriteAll(root + "/f", "file");
    // The file f is already in the way, so the error names /f/ and the level g is not reached.
    EXPECT_EQ(EnsureFolderPath(root + "/f/g/").error(), root + "/f/");
}

TEST(SetupDialogSession, TheBoxShowsWhetherTheAutostartEntryIsOn)
{
    const struct {
        const char* what;
        const char* entry; // nullptr: no entry
        bool ticked;
    } cases[] = {
        {"no entry", nullptr, false},
        {"entry", "[Desktop Entry]\nType=Application\nExec=parlowin\n", true},
        {"entry switched off", "[Desktop Entry]\nExec=parlowin\nHidden=true\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetupFixture f;
        // The entry has to be in place before Form_Load(), which reads the box from that file and
        // not from the settings.
        if (c.entry) {
            QDir().mkpath(f.home.config() + "/autostart");
            WriteAll(f.home.config() + "/autostart/parlowin.desktop", c.entry);
        }
        f.dialog.Form_Load();
        EXPECT_EQ(f.dialog.fields().ChkStartWithSession, c.ticked);
    }
}

TEST(SetupDialogSession, SaveWritesOrRemovesTheEntryForThisProgram)
{
    SetupFixture f;
    const QString entry = f.home.config() + "/autostart/parlowin.desktop";
    Prepared(f).dialog.fields().ChkStartWithSession = true;
    EXPECT_EQ(f.dialog.cmdSave_Click(), SetupDialog::SaveStatus::Saved);
    const QByteArray content = ReadAll(entry);
    // The same quoting as in the entry is applied to the path of the running test program, so the
    // check holds wherever the tests are built.
    EXPECT_TRUE(content.contains(
        "\nExec=" +
        sessionautostart::execArgument(QCoreApplication::applicationFilePath()).toUtf8() + "\n"))
        << content.constData();
    // The autostart entry is the setting: nothing about it goes to the journal.
    EXPECT_EQ(f.journalLines().last(), "Blocking@Action@hangup");

    // The save unloaded the dialog, so it is loaded again, and the tick now comes from the entry
    // just written.
    Prepared(f);
    EXPECT_TRUE(f.dialog.fields().ChkStartWithSession);
    f.dialog.fields().ChkStartWithSession = false;
    EXPECT_EQ(f.dialog.cmdSave_Click(), SetupDialog::SaveStatus::Saved);
    EXPECT_FALSE(QFileInfo::exists(entry));
    // The exit hook only records, which lets one test save twice.
    EXPECT_EQ(f.trace.count("exit"), 2);
}

TEST(SetupDialogSession, AnEntryThatCannotBeWrittenIsToldAndTheRestIsSaved)
{
    SetupFixture f;
    QDir().mkpath(f.home.config());
    // A plain file where the folder belongs, so the entry cannot be written.
    WriteAll(f.home.config() + "/autostart", "a file where the folder belongs");
    Prepared(f).dialog.fields().ChkStartWithSession = true;
    EXPECT_EQ(f.dialog.cmdSave_Click(), SetupDialog::SaveStatus::Saved);
    // Two boxes: the failure first, then the usual one at the end of a save. Unlike a wave folder
    // that cannot be made, a failed entry does not refuse the save.
    ASSERT_EQ(f.messages.size(), 2u);
    EXPECT_TRUE(
        f.messages[0].text.startsWith("Starting with the desktop session could not be changed:\n"))
        << qPrintable(f.messages[0].text);
    EXPECT_EQ(f.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(f.trace.last(), "exit");
    // A setting from late in the order, which shows that the rest was stored as well.
    EXPECT_EQ(f.read("Config", "MinOnStart"), "0");
}
