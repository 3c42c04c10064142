/*
 * Drives the start and the end of the program without its windows or real telephone lines. The
 * fixture's hooks write their names into `trace`; a test prepares settings and files, calls
 * MainWindowLoad, ProgramEntry or Shutdown, and compares the trace, the line table and the files
 * left behind. Settings, rows and replaced hooks have to be in place before MainWindowLoad, which
 * uses them as it goes; line handles have to be set after it, since it clears them. A load that
 * returns false has stopped early, and its trace shows where.
 */
#include "app/Startup.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/DevCapsTelephony.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Start-up on a fake clock and a temporary data folder; every hook adds its name
// to `trace`, so the order of the load is one string.
struct StartupFixture : CoreFixture {
    // Set in the constructor's body, when the members the hooks write to exist; a test may then
    // replace single hooks through hooks().
    StartupFixture() : startup(core) { installRecordingHooks(startup.hooks()); }

    void installRecordingHooks(StartupHooks& h)
    {
        auto step = [this](const char* name) { return [this, name] { add(name); }; };
        h.SetCaptions = step("captions");
        h.InitTapi = [this] {
            add("InitTapi");
            // The marker file is copied in the middle of the load, to show which markers are
            // already on disk at this step.
            stepsAtInitTapi = ReadAll(home.data() + "/Steps.txt");
        };
        h.ShowFirstRunNotes = step("notes");
        h.ShowSetupDialog = step("setup");
        h.SetPickupInterval = [this](int line, int ms) {
            add(QStringLiteral("pickup%1=%2").arg(line).arg(ms));
        };
        h.OpenLines = step("OpenLines");
        h.LoadRecordLists = step("LoadRecordLists");
        h.LoadPhoneBook = [this] {
            add("LoadPhoneBook");
            stepsAtPhoneBook = ReadAll(home.data() + "/Steps.txt");
        };
        h.LoadRingRules = step("LoadRingRules");
        h.MinimizeMainWindow = step("minimize");
        h.FindTrueSpeechDriver = step("FindTrueSpeechDriver");
        h.CloseSetupDialog = step("closeSetup");
        h.CloseDialOut = step("closeDialOut");
        h.ClosePlayer = step("closePlayer");
        h.CloseLine = [this](int line) { add(QStringLiteral("lineClose%1").arg(line)); };
        h.LineShutdown = [this] {
            // Records the journal's state at this moment: a plain lineShutdown in a trace proves
            // that the journal was closed first.
            add(journal.isOpen() ? "lineShutdown(journal open)" : "lineShutdown");
        };
        h.EndProcess = [this] {
            add(QStringLiteral("end(after %1 yields)").arg(clock.processEventsCalls()));
        };
        // Stands for the dialog's load: the four device rows and minimizeOnStart are filled in
        // here, so nothing earlier in the load can rely on them.
        core.hooks.LoadSetupDialog = [this] {
            add("loadSetup");
            core.setup.loaded = true;
            core.setup.txtLine = rows;
            core.lineTable.minimizeOnStart = minimize;
        };
    }
    void add(const QString& s) { trace += (trace.isEmpty() ? "" : ",") + s; }
    void set(const char* section, const char* key, const char* value)
    {
        settings.WriteSetting(section, key, value);
    }

    std::array<QString, 4> rows{"Voice modem A", "No Line", "No Line", "No Line"};
    int minimize = 0;
    QString trace;
    QByteArray stepsAtInitTapi, stepsAtPhoneBook;
    Startup startup;
};

} // namespace

TEST(Startup, NormalStartRunsTheLoadInOrderWithItsMarkers)
{
    StartupFixture f;
    f.set("Config", "SaveFile", "/srv/recordings/");
    f.set("Config", "Line", "1");
    // Stored intervals are read from the number at the start of the text, halves going to the even
    // neighbour: 4100.5 becomes 4100, 4101.5 becomes 4102 and 12abc becomes 12.
    f.set("Line1", "Param1", "4100.5");
    f.set("Line1", "Param2", "12abc");
    f.set("Line2", "Param1", "4101.5");
    // The stored modem names equal the present ones, so the check for a changed modem leaves the
    // cadences alone.
    for (int n = 0; n < 4; ++n)
        f.set("Modem", QStringLiteral("Line%1").arg(n).toUtf8(), f.rows[n].toUtf8());
    WriteAll(f.home.data() + "/Rings.txt", "");
    f.minimize = 1;
    f.core.lineTable.line[0].hLine = 7;

    ASSERT_TRUE(f.startup.MainWindowLoad());

    // SaveFile is set, so neither notes nor setup appear. The pickup step comes for lines with a
    // learnt first interval, here 1 and 2. LoadRingRules and minimize are missing from the
    // first-run trace below, which has neither Rings.txt nor the flag.
    EXPECT_EQ(f.trace, "captions,InitTapi,pickup1=4100,pickup2=4102,loadSetup,OpenLines,"
                       "LoadRecordLists,LoadPhoneBook,LoadRingRules,minimize,FindTrueSpeechDriver");
    EXPECT_EQ(ReadAll(f.home.data() + "/Steps.txt"), "1\r\n2\r\n3\r\n6\r\n8\r\n9\r\n10\r\n");
    // Marker 9 is written between InitTapi and the phone book and 10 after the phone book, so the
    // last marker on disk tells how far a broken-off start came.
    EXPECT_EQ(f.stepsAtInitTapi, "1\r\n2\r\n3\r\n6\r\n8\r\n");
    EXPECT_EQ(f.stepsAtPhoneBook, "1\r\n2\r\n3\r\n6\r\n8\r\n9\r\n");
    EXPECT_TRUE(QFileInfo(f.home.data() + "/LogFiles").isDir());
    EXPECT_TRUE(QFileInfo(f.home.data() + "/waveFiles").isDir());
    EXPECT_TRUE(QFileInfo::exists(f.home.data() + "/LogFiles/01-09-06.txt"));
    EXPECT_TRUE(f.journal.isOpen());

    const LineTable& t = f.core.lineTable;
    EXPECT_TRUE(t.calibrationDone);
    EXPECT_EQ(t.line[0].hLine, 0u) << "ResetLineTable";
    EXPECT_EQ(t.maxRecordSeconds, 195);
    EXPECT_EQ(t.saveFolder, "/srv/recordings/");
    EXPECT_EQ(t.tempFolder, f.home.data() + "/tmp/");
    EXPECT_TRUE(QFileInfo(t.tempFolder).isDir());
    EXPECT_EQ(t.line[1].ringInterval, (std::array<std::int32_t, 6>{4100, 12, 0, 0, 0, 0}));
    EXPECT_EQ(t.line[2].ringInterval[0], 4102);
    EXPECT_EQ(t.line[0].ringInterval[0], 0);
    EXPECT_TRUE(f.messages.empty());
}

TEST(Startup, ARestartTruncatesTheOldStepsFile)
{
    StartupFixture f;
    f.set("Config", "SaveFile", "/srv/");
    // The old content is longer than the new, so writing over it without cutting the file would
    // leave `old` at the end.
    WriteAll(f.home.data() + "/Steps.txt", "1\r\n2\r\n3\r\n6\r\n8\r\n9\r\n10\r\nold\r\n");
    ASSERT_TRUE(f.startup.MainWindowLoad());
    EXPECT_EQ(ReadAll(f.home.data() + "/Steps.txt"), "1\r\n2\r\n3\r\n6\r\n8\r\n9\r\n10\r\n");
}

TEST(Startup, AMarkerThatCannotBeWrittenIsReportedOnceAndStartUpGoesOn)
{
    StartupFixture f;
    f.set("Config", "SaveFile", "/srv/");
    const QString steps = f.home.data() + "/Steps.txt";
    // The markers after InitTapi meet a folder where the file was.
    f.startup.hooks().InitTapi = [&] {
        QFile::remove(steps);
        QDir().mkpath(steps);
    };
    testing::internal::CaptureStderr();
    EXPECT_TRUE(f.startup.MainWindowLoad());
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    // Markers 9 and 10 both fail, yet one line is printed, and the rest of the load runs.
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(steps)) << err.toStdString();
    EXPECT_TRUE(f.messages.empty());
    EXPECT_TRUE(f.journal.isOpen());
}

TEST(Startup, FirstRunShowsTheNotesThenSetupAndSavingTheSetupEndsTheProgram)
{
    StartupFixture f;
    // Shutdown runs here inside MainWindowLoad, which has to notice it when the hook returns: it
    // gives false, loads no setup, opens no line and writes no marker 10.
    f.startup.hooks().ShowSetupDialog = [&f] {
        f.add("setup(save)");
        f.startup.Shutdown(); // the setup dialog presses Exit
    };
    EXPECT_FALSE(f.startup.MainWindowLoad());
    EXPECT_EQ(f.trace, "captions,InitTapi,notes,setup(save),closeSetup,closeDialOut,closePlayer,"
                       "lineShutdown,end(after 2 yields)");
    EXPECT_EQ(ReadAll(f.home.data() + "/Steps.txt"), "1\r\n2\r\n3\r\n6\r\n8\r\n9\r\n");
}

TEST(Startup, FirstRunLeftWithoutSavingGoesOnAndRecordsIntoTheDataFolder)
{
    StartupFixture f;
    ASSERT_TRUE(f.startup.MainWindowLoad());
    EXPECT_EQ(f.trace, "captions,InitTapi,notes,setup,loadSetup,OpenLines,LoadRecordLists,"
                       "LoadPhoneBook,FindTrueSpeechDriver");
    // Inside the data folder, not beside it.
    EXPECT_EQ(f.core.lineTable.saveFolder, f.home.data() + "/");
}

TEST(Startup, SettingsReadAtLoad)
{
    struct Case {
        const char* time;
        std::int32_t maxRecordSeconds;
        const char* line;
        bool calibrationDone;
        const char* saveFile;
        const char* saveFolder; // "~" stands for the data folder
    };
    // Time is read as its leading number with halves to the even side, 300.5 to 300 and 301.5 to
    // 302; no number, or one as small as the 12 of 12abc, gives 195. Line is compared as text:
    // empty and 0 mean not calibrated, while 00 and x count as done. A save folder gets its
    // closing slash if it lacks one.
    const Case cases[] = {
        {"", 195, "0", false, "", "~/"},
        {"195", 195, "", false, "/rec/", "/rec/"},
        {"300.5", 300, "1", true, "/rec", "/rec/"},
        {"301.5", 302, "x", true, "/a b/c/", "/a b/c/"},
        // 15 s or less would stop every recording as it starts.
        {"12abc", 195, "00", true, "/r/", "/r/"},
        {"abc", 195, "0", false, "/r/", "/r/"},
        {"300abc", 300, "0", false, "/r/", "/r/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        StartupFixture f;
        f.set("Config", "Time", c.time);
        f.set("Config", "Line", c.line);
        f.set("Config", "SaveFile", c.saveFile);
        ASSERT_TRUE(f.startup.MainWindowLoad());
        const LineTable& t = f.core.lineTable;
        EXPECT_EQ(t.maxRecordSeconds, c.maxRecordSeconds);
        EXPECT_EQ(t.calibrationDone, c.calibrationDone);
        EXPECT_EQ(t.saveFolder, QString(c.saveFolder).replace("~", f.home.data()));
    }
}

TEST(Startup, ProgramEntrySettlesTheLanguage)
{
    struct Case {
        const char* stored; // nullptr: never written
        Startup::Entry entry;
        int languageBase;
    };
    // A stored value, even a useless one, skips the language window; none or an empty one opens
    // it. 1, 2 and 2x give a base of 1000 or 2000, the rest 0: 1.5 counts neither as 1 nor,
    // rounded like the intervals, as 2.
    const Case cases[] = {
        {nullptr, Startup::Entry::LanguageWindow, 0},
        {"", Startup::Entry::LanguageWindow, 0},
        {"0", Startup::Entry::Splash, 0},
        {"1", Startup::Entry::Splash, 1000},
        {"2", Startup::Entry::Splash, 2000},
        {"2x", Startup::Entry::Splash, 2000},
        {"abc", Startup::Entry::Splash, 0},
        {"7", Startup::Entry::Splash, 0},
        {"1.5", Startup::Entry::Splash, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        StartupFixture f;
        if (c.stored)
            f.set("Config", "Language", c.stored);
        EXPECT_EQ(f.startup.ProgramEntry(), c.entry);
        EXPECT_EQ(f.core.texts.languageBase(), c.languageBase);
    }
    StartupFixture f;
    f.set("Config", "Language", "1");
    f.startup.ProgramEntry();
    EXPECT_EQ(f.core.LoadText(1004), QString::fromUtf8(TextTable::Entry(2004)));
}

TEST(Startup, AChangedModemForgetsTheLinesCadenceFromTheNextStart)
{
    StartupFixture f;
    f.set("Config", "SaveFile", "/srv/");
    f.set("Modem", "Line0", "Old modem");
    f.set("Modem", "Line1", "No Line");
    f.set("Line0", "Param1", "4100");
    f.set("Line1", "Param1", "3900");
    // Lines 2 and 3 have no device and no stored row: nothing to forget or store.
    ASSERT_TRUE(f.startup.MainWindowLoad());

    EXPECT_EQ(f.settings.ReadSetting("Line0", "Param1"), "0");
    EXPECT_EQ(f.settings.ReadSetting("Modem", "Line0"), "Voice modem A");
    EXPECT_EQ(f.settings.ReadSetting("Line1", "Param1"), "3900");
    EXPECT_EQ(f.settings.ReadSetting("Line2", "Param1"), "");
    EXPECT_EQ(f.settings.ReadSetting("Modem", "Line2"), "");
    // This run keeps the interval it read; only the next start calibrates again.
    EXPECT_EQ(f.core.lineTable.line[0].ringInterval[0], 4100);
    // SaveConfig journals the new rows; the resets of Param1 are not journaled.
    EXPECT_EQ(ReadAll(f.home.data() + "/settings.txt"), "Modem@Line0@Voice modem A\r\n");
}

TEST(Startup, AModemAbsentForOneStartKeepsItsCadenceAndName)
{
    // An unplugged modem shows as "No Line", in whichever language the row was made.
    for (const char* absent : {"No Line", "无线路", "無線路"}) {
        StartupFixture f;
        // Taking a row without a device for a new modem would throw away the learnt cadence
        // whenever the modem is unplugged. settings.txt stays empty because no name is stored
        // anew.
        f.rows[0] = QString::fromUtf8(absent);
        f.set("Config", "SaveFile", "/srv/");
        f.set("Modem", "Line0", "Voice modem A");
        f.set("Line0", "Param1", "4100");
        ASSERT_TRUE(f.startup.MainWindowLoad());
        EXPECT_EQ(f.settings.ReadSetting("Line0", "Param1"), "4100") << absent;
        EXPECT_EQ(f.settings.ReadSetting("Modem", "Line0"), "Voice modem A") << absent;
        EXPECT_EQ(ReadAll(f.home.data() + "/settings.txt"), "") << absent;
    }
}

TEST(Startup, WithoutTheSetupDialogTheModemCheckChangesNothing)
{
    StartupFixture f;
    // The dialog's load step does not run: no device rows are known.
    f.core.hooks.LoadSetupDialog = [] {};
    f.set("Config", "SaveFile", "/srv/");
    f.set("Modem", "Line0", "Old modem");
    f.set("Line0", "Param1", "4100");
    ASSERT_TRUE(f.startup.MainWindowLoad());
    EXPECT_EQ(f.settings.ReadSetting("Line0", "Param1"), "4100");
    EXPECT_EQ(f.settings.ReadSetting("Modem", "Line0"), "Old modem");
}

TEST(Startup, ALineRingingOnItsOwnClockKeepsThatCadenceWhateverItsIndexLearnt)
{
    // Declared before the fixture so that it outlives it: the core holds a pointer to it.
    DevCapsTelephony telephony;
    StartupFixture f;
    // A SIP account on line 0, where a simulated line learnt rings 2 s apart, and
    // a modem with its own learnt cadence on line 1.
    telephony.devices = {{"SIP line (sip:alice@127.0.0.1)", 0xc, 0, 6000}, {"Voice modem", 0x1c}};
    f.core.telephony = &telephony;
    f.startup.hooks().InitTapi = [&f] {
        f.core.lineTable.hLineApp = 7;
        f.core.lineTable.lineDeviceCount = 2;
        f.core.lineTable.lineApiVersion = 0x20000;
    };
    f.set("Config", "SaveFile", "/srv/");
    f.set("Config", "Line", "1");
    for (int k = 1; k <= 6; ++k) {
        f.set("Line0", QStringLiteral("Param%1").arg(k).toUtf8(), "2100");
        f.set("Line1", QStringLiteral("Param%1").arg(k).toUtf8(), "4100");
    }
    ASSERT_TRUE(f.startup.MainWindowLoad());

    const LineTable& t = f.core.lineTable;
    EXPECT_EQ(t.line[0].ringInterval,
              (std::array<std::int32_t, 6>{6100, 6100, 6100, 6100, 6100, 6150}));
    EXPECT_EQ(t.line[0].ownRingCadence, 6000);
    EXPECT_EQ(t.line[1].ringInterval,
              (std::array<std::int32_t, 6>{4100, 4100, 4100, 4100, 4100, 4100}));
    EXPECT_EQ(t.line[1].ownRingCadence, 0);
    EXPECT_TRUE(f.trace.contains("pickup0=6100,pickup1=4100")) << f.trace.toStdString();
}

TEST(Startup, AnUnusableDataFolderStopsStartUpWithOneMessageNamingIt)
{
    StartupFixture f;
    // A plain file as the parent makes the folder impossible to create even for root, whom a
    // write-protected folder would not stop.
    WriteAll(f.home.root() + "/blocker", "a file, not a folder");
    f.core.dataFolder = f.home.root() + "/blocker/data";
    EXPECT_FALSE(f.startup.MainWindowLoad());
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_TRUE(f.messages[0].text.contains(f.core.dataFolder)) << f.messages[0].text.toStdString();
    EXPECT_TRUE(f.messages[0].text.contains("Not a directory")) << f.messages[0].text.toStdString();
    EXPECT_EQ(f.messages[0].title, "Parlowin");
    EXPECT_EQ(f.messages[0].icon, MessageIcon::Critical);
    EXPECT_EQ(f.trace, "captions");
    EXPECT_FALSE(QFileInfo::exists(f.home.data() + "/Steps.txt"));
    EXPECT_EQ(Startup::PrepareDataFolder(f.core.dataFolder).error(), "Not a directory");
}

TEST(Startup, APlainFileWhereAFolderBelongsIsKeptAsideAndTheFolderMade)
{
    // Journal, capture and recording folders: without them no call is journaled
    // or recorded, so the file in the way is moved aside (kept), and named.
    for (const char* blockedBy : {"LogFiles", "waveFiles", "tmp"}) {
        SCOPED_TRACE(blockedBy);
        StartupFixture f;
        // The fixture's journal lies in LogFiles, so it is closed before that folder is removed.
        f.journal.Close();
        const QString path = f.home.data() + "/" + blockedBy;
        QDir(path).removeRecursively();
        WriteAll(path, "somebody's file");
        testing::internal::CaptureStderr();
        EXPECT_TRUE(f.startup.MainWindowLoad());
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_TRUE(f.messages.empty());
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_TRUE(f.trace.contains("OpenLines"));
        const QStringList aside =
            QDir(f.home.data()).entryList({QString(blockedBy) + ".not-a-folder-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(ReadAll(f.home.data() + "/" + aside.front()), "somebody's file");
        EXPECT_TRUE(err.contains(path)) << err.toStdString();
    }
}

TEST(Startup, AJournalThatCannotBeCreatedStopsStartUp)
{
    StartupFixture f;
    f.journal.Close();
    const QString path = f.home.data() + "/LogFiles/01-09-06.txt";
    QFile::remove(path);
    // A folder under the journal's own name cannot be opened as a file. Unlike a plain file in a
    // folder's place it is not moved aside: the start stops before the lines are opened.
    QDir().mkpath(path);
    EXPECT_FALSE(f.startup.MainWindowLoad());
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_TRUE(f.messages[0].text.contains(path)) << f.messages[0].text.toStdString();
    EXPECT_FALSE(f.trace.contains("OpenLines"));
}

TEST(Startup, ShutdownClosesWindowsJournalAndOpenLinesThenEnds)
{
    StartupFixture f;
    f.set("Config", "SaveFile", "/srv/");
    ASSERT_TRUE(f.startup.MainWindowLoad());
    f.core.lineTable.line[1].hLine = 11;
    f.core.lineTable.line[3].hLine = 13;
    f.trace.clear();
    const int yields = f.clock.processEventsCalls();

    f.startup.Shutdown();
    // The lines are closed in order after the windows, and the plain lineShutdown shows that the
    // journal was closed by then. Shutdown itself adds one yield before the end.
    EXPECT_EQ(f.trace, QStringLiteral("closeSetup,closeDialOut,closePlayer,lineClose1,lineClose3,"
                                      "lineShutdown,end(after %1 yields)")
                           .arg(yields + 1));
    EXPECT_TRUE(f.startup.ending());
    // A second close request (Timer6 after Exit, a signal) does nothing more.
    f.startup.Shutdown();
    EXPECT_EQ(f.trace.count("end("), 1);
    // A closed journal drops the text and does not write to its file again.
    f.journal.LogStatus("late");
    EXPECT_FALSE(ReadAll(f.home.data() + "/LogFiles/01-09-06.txt").contains("late"));
}
