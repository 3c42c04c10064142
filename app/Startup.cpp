#include "app/Startup.h"

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/Core.h"
#include "base/Diagnostic.h"
#include "base/MessageBox.h"
#include "base/NumericText.h"
#include "base/SettingsStore.h"
#include "base/StatusJournal.h"
#include "base/TelephonyService.h"
#include "config/SettingsCheck.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The reason the system gives, not Qt's generic "could not create".
QString createFolder(const QString& path)
{
    std::error_code ec;
    const std::filesystem::path p(path.toStdString());
    std::filesystem::create_directories(p, ec);
    if (ec)
        return QString::fromStdString(ec.message());
    if (!std::filesystem::is_directory(p, ec))
        return QStringLiteral("Not a directory");
    return {};
}

int languageBaseOf(const QString& value)
{
    // Only the three blocks exist; any other number would pick ids of no block
    // (1.5 -> 1500) or of the wrong one, so it counts as unreadable: English.
    const std::int32_t base = ToWhole32(NumericValue(value) * 1000);
    return base == 1000 || base == 2000 ? base : 0;
}

// The row of a line index with no device behind it, in any of the languages,
// since the row stored may come from a run in another language.
bool IsNoLineText(const QString& row)
{
    for (int fullId : {1070, 2070, 3070})
        if (row == QString::fromUtf8(TextTable::Entry(fullId)))
            return true;
    return false;
}

} // namespace

Startup::Startup(Core& core) : m_core(core) {}

Result Startup::PrepareDataFolder(const QString& folder)
{
    if (QString reason = createFolder(folder); !reason.isEmpty())
        return Result::failure(reason);
    // Proves the folder writable before anything else is written into it.
    const QString probe = folder + QStringLiteral("/.parlowin-write-test");
    if (Result written = WriteFileAtomically(probe, QByteArray("ok")); !written)
        return written;
    QFile::remove(probe);
    return {};
}

Startup::Entry Startup::ProgramEntry()
{
    const QString language =
        m_core.settings.ReadSetting(QStringLiteral("Config"), QStringLiteral("Language"));
    if (language.isEmpty())
        return Entry::LanguageWindow;
    m_core.texts.setLanguageBase(languageBaseOf(language));
    return Entry::Splash;
}

bool Startup::fail(const QString& what, const QString& reason)
{
    ShowMessage(QStringLiteral("Parlowin cannot start: %1\n%2").arg(what, reason),
                QStringLiteral("Parlowin"), MessageIcon::Critical);
    return false;
}

bool Startup::ensureFolder(const QString& name)
{
    const QString path = m_core.dataFile(name);
    // A plain file where one of our folders belongs (a copy gone wrong, another
    // program) would keep every start from journaling or recording; it is moved
    // aside, kept for whoever put it there, and the folder made.
    const QFileInfo found(path);
    if (found.exists() && !found.isDir()) {
        const QString aside = path + QStringLiteral(".not-a-folder-") +
                              m_core.clock.localNow().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        if (QFile::rename(path, aside))
            WriteDiagnostic(
                QStringLiteral("%1 was a file, not a folder: moved aside to %2, the folder made")
                    .arg(path, aside));
    }
    if (QString reason = createFolder(path); !reason.isEmpty())
        return fail(QStringLiteral("the folder %1 cannot be created.").arg(path), reason);
    return true;
}

bool Startup::mark(const char* marker)
{
    // Rewritten whole at each marker, so a crash leaves the markers reached so far.
    m_steps += marker;
    m_steps += "\r\n";
    // The markers only tell how far a start got: one that cannot write them
    // goes on, and says so once.
    const QString steps = m_core.dataFile(QStringLiteral("Steps.txt"));
    if (const Result written = WriteFileAtomically(steps, m_steps); !written && !m_stepsFailed) {
        m_stepsFailed = true;
        WriteDiagnostic(
            QStringLiteral("cannot write the start-up markers to %1: %2; starting anyway")
                .arg(steps, written.error()));
    }
    return !m_ending;
}

void Startup::run(const Hook<void()>& hook)
{
    if (!m_ending)
        hook();
}

bool Startup::MainWindowLoad()
{
    LineTable& table = m_core.lineTable;
    SettingsStore& settings = m_core.settings;
    const QString config = QStringLiteral("Config");

    run(m_hooks.SetCaptions);

    // Everything else lives in the data folder: prove it usable before writing.
    if (const Result usable = PrepareDataFolder(m_core.dataFolder); !usable)
        return fail(QStringLiteral("the data folder %1 cannot be used.").arg(m_core.dataFolder),
                    usable.error());
    m_steps.clear();
    m_stepsFailed = false;
    const QString steps = m_core.dataFile(QStringLiteral("Steps.txt"));
    if (const Result written = WriteFileAtomically(steps, {}); !written)
        return fail(QStringLiteral("the file %1 cannot be written.").arg(steps), written.error());

    if (!ensureFolder(QStringLiteral("LogFiles")) || !mark("1"))
        return false;

    if (const Result opened = m_core.journal.OpenDailyLog(); !opened)
        return fail(QStringLiteral("the journal cannot be opened."), opened.error());
    if (!mark("2") || !mark("3"))
        return false;
    for (const QString& problem : CheckSettingsNumbers(settings))
        WriteDiagnostic(
            QStringLiteral("the settings file %1: %2").arg(settings.settingsPath(), problem));

    // A stored empty value reads like a missing one: not calibrated.
    const QString line = settings.ReadSetting(config, QStringLiteral("Line"));
    table.calibrationDone = !line.isEmpty() && line != QStringLiteral("0");

    table.ResetLineTable();
    if (!mark("6"))
        return false;

    // Capture files must survive a reboot, which the system's temporary folder
    // does not promise; the data folder's own tmp/ does.
    if (!ensureFolder(QStringLiteral("tmp")))
        return false;
    table.tempFolder = m_core.dataFile(QStringLiteral("tmp/"));

    const QString time = settings.ReadSetting(config, QStringLiteral("Time"));
    table.maxRecordSeconds = MaxRecordSeconds(time);
    if (!mark("8"))
        return false;

    run(m_hooks.InitTapi);
    if (m_ending)
        return false;

    if (!ensureFolder(QStringLiteral("waveFiles")) || !mark("9"))
        return false;

    const QString saveFile = settings.ReadSetting(config, QStringLiteral("SaveFile"));
    if (saveFile.isEmpty()) {
        run(m_hooks.ShowFirstRunNotes);
        run(m_hooks.ShowSetupDialog);
        if (m_ending)
            return false;
    }

    readRingIntervals();

    run(m_core.hooks.LoadSetupDialog);
    run(m_hooks.OpenLines);
    if (m_ending)
        return false;

    // The setup dialog stores the folder with its trailing separator; a value
    // typed into the settings file without one would put every recording beside
    // the folder instead of in it.
    table.saveFolder = saveFile.isEmpty() ? m_core.dataFolder + u'/' : saveFile;
    if (!table.saveFolder.endsWith(u'/'))
        table.saveFolder += u'/';

    run(m_hooks.LoadRecordLists);
    checkModems();
    run(m_hooks.LoadPhoneBook);
    if (!mark("10"))
        return false;

    if (QFile::exists(m_core.dataFile(QStringLiteral("Rings.txt"))))
        run(m_hooks.LoadRingRules);

    if (table.minimizeOnStart == 1)
        run(m_hooks.MinimizeMainWindow);
    run(m_hooks.FindTrueSpeechDriver);
    return !m_ending;
}

void Startup::readRingIntervals()
{
    for (int n = 0; n < kLineCount; ++n) {
        LineState& line = m_core.lineTable.line[n];
        auto& interval = line.ringInterval;
        const QString section = QStringLiteral("Line%1").arg(n);
        for (int k = 1; k <= 6; ++k)
            interval[k - 1] = ToWhole32(NumericValue(m_core.settings.ReadSetting(
                section, QStringLiteral("Param%1").arg(k), QStringLiteral("0"))));
        // A line with rings on its own fixed clock is ready without calibration,
        // whatever a line that had this index before learnt; the margins are
        // those a measured cadence gets.
        const std::int32_t cadence = fixedRingCadence(n);
        line.ownRingCadence = std::max(cadence, 0);
        if (cadence > 0) {
            interval.fill(cadence + 100);
            interval[5] = cadence + 150;
        }
        if (interval[0] != 0)
            m_hooks.SetPickupInterval(n, interval[0]);
    }
}

std::int32_t Startup::fixedRingCadence(int n) const
{
    const LineTable& table = m_core.lineTable;
    if (!m_core.telephony || table.hLineApp == 0 || n >= table.lineDeviceCount)
        return 0;
    LineDevCaps caps;
    if (m_core.telephony->lineGetDevCaps(table.hLineApp, static_cast<std::uint32_t>(n),
                                         table.lineApiVersion, caps) != 0)
        return 0;
    return caps.ringCadenceMs;
}

void Startup::checkModems()
{
    // Without the setup dialog's load step the device rows are unknown; comparing
    // empty rows with the stored ones would throw every learnt cadence away.
    if (!m_core.setup.loaded)
        return;
    SettingsStore& settings = m_core.settings;
    const QString section = QStringLiteral("Modem");
    for (int n = 0; n < kLineCount; ++n) {
        const QString rowKey = QStringLiteral("Line%1").arg(n);
        const QString deviceKey = QStringLiteral("Device%1").arg(n);
        const QString row = m_core.setup.txtLine[n];
        // An absent device (a modem unplugged for this start) shows as no line:
        // it is not another modem, and its line keeps the cadence it learnt.
        const bool noRow = row.isEmpty() || IsNoLineText(row);
        const QString device = persistentDeviceName(n);
        const QString storedDevice = settings.ReadSetting(section, deviceKey);
        bool another = false;
        if (!device.isEmpty()) {
            // A modem is known by its persistent name, whatever port it is on and
            // whatever its row says while it is not there.
            another = !storedDevice.isEmpty() && storedDevice != device;
            if (storedDevice != device)
                settings.SaveConfig(section, deviceKey, device);
        } else if (storedDevice.isEmpty() && !noRow) {
            // Settings that never named a device (written by hand or by a script)
            // learn its row and keep the cadence.
            const QString storedRow = settings.ReadSetting(section, rowKey);
            another = !storedRow.isEmpty() && storedRow != row;
        } else {
            // A line without a device of its own (simulated) says nothing about
            // the modem this index had; an absent device changes nothing.
            continue;
        }
        // Another device on this index: its cadence is learnt again at the next start.
        if (another)
            settings.WriteSetting(rowKey, QStringLiteral("Param1"), QStringLiteral("0"));
        if (!noRow && settings.ReadSetting(section, rowKey) != row)
            settings.SaveConfig(section, rowKey, row);
    }
}

QString Startup::persistentDeviceName(int n) const
{
    const LineTable& table = m_core.lineTable;
    if (!m_core.telephony || table.hLineApp == 0 || n >= table.lineDeviceCount)
        return {};
    LineDevCaps caps;
    if (m_core.telephony->lineGetDevCaps(table.hLineApp, static_cast<std::uint32_t>(n),
                                         table.lineApiVersion, caps) != 0)
        return {};
    return caps.deviceKey;
}

void Startup::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_ending = true;
    m_hooks.CloseSetupDialog();
    m_hooks.CloseDialOut();
    m_hooks.ClosePlayer();
    m_core.journal.Close();
    for (int n = 0; n < kLineCount; ++n)
        if (m_core.lineTable.line[n].hLine != 0)
            m_hooks.CloseLine(n);
    m_hooks.LineShutdown();
    m_core.clock.processEvents();
    m_hooks.EndProcess();
}
