#include "config/SetupDialog.h"

#include "base/Core.h"
#include "base/MessageBox.h"
#include "base/NumericText.h"
#include "base/SettingsStore.h"
#include "base/TelephonyService.h"
#include "config/EnsureFolderPath.h"
#include "config/SessionAutostart.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

const QString kConfig = QStringLiteral("Config");

QString LineKey(int i)
{
    return QStringLiteral("Line%1").arg(i);
}

// A check box holds 0 or 1; any other stored number (2, -1, 7abc) would not be a
// state of the box, so only a value of exactly 1 ticks it, as only "1" opens a
// line.
bool Ticked(const QString& stored)
{
    return NumericValue(stored) == 1;
}

} // namespace

void SetupDialog::Install()
{
    m_core.hooks.LoadSetupDialog = [this] { Form_Load(); };
}

void SetupDialog::ListLineDevices()
{
    Fields& f = m_fields;
    LineTable& table = m_core.lineTable;
    for (int k = 0; k < kLineCount; ++k) {
        f.txtLine[k] = m_core.LoadText(1070);
        f.Check1Enabled[k] = false;
        table.line[k].lineMediaMode = 0;
        m_ownCadence[k] = false;
        m_halfDuplex[k] = false;
    }
    const int count = m_core.telephony ? std::clamp(table.lineDeviceCount, 0, kLineCount) : 0;
    for (int k = 0; k < count; ++k) {
        LineDevCaps caps;
        QString name;
        if (m_core.telephony->lineGetDevCaps(table.hLineApp, static_cast<std::uint32_t>(k),
                                             table.lineApiVersion, caps) == 0) {
            name = caps.lineName;
            m_ownCadence[k] = caps.ringCadenceMs > 0;
            const qsizetype nul = name.indexOf(QChar(0));
            if (nul >= 0)
                name.truncate(nul);
        }
        if (name.isEmpty()) {
            f.txtLine[k] = m_core.LoadText(1082);
            continue;
        }
        f.txtLine[k] = name + QStringLiteral("  [") + QString::number(caps.mediaModes) + u']';
        f.Check1Enabled[k] = true;
        m_halfDuplex[k] = !caps.playsWhileRecording;
        if (caps.mediaModes & tapi::LINEMEDIAMODE_AUTOMATEDVOICE) {
            table.line[k].lineMediaMode = tapi::LINEMEDIAMODE_AUTOMATEDVOICE;
        } else if (caps.mediaModes & tapi::LINEMEDIAMODE_INTERACTIVEVOICE) {
            table.line[k].lineMediaMode = tapi::LINEMEDIAMODE_INTERACTIVEVOICE;
        } else {
            f.txtLine[k] += QStringLiteral(" [Line does not support voice]");
            f.Check1Enabled[k] = false;
            m_halfDuplex[k] = false;
        }
    }
}

void SetupDialog::Form_Load()
{
    const SettingsStore& s = m_core.settings;
    LineTable& table = m_core.lineTable;
    Fields& f = m_fields;
    f = Fields{};
    m_focus = Field::None;

    ListLineDevices();

    for (int i = 0; i < kLineCount; ++i)
        f.Check1[i] = Ticked(s.ReadSetting(kConfig, LineKey(i), QStringLiteral("0")));

    f.txtRings = s.ReadSetting(kConfig, QStringLiteral("Rings"));
    if (f.txtRings.isEmpty())
        f.txtRings = QStringLiteral("8");
    // An uncalibrated line would be answered by count before its cadence is known;
    // 8 rings lets the pickup timer take every call instead. A line that rings on
    // its own clock learns nothing, so only lines that learn hold the field.
    const int devices = m_core.telephony ? std::clamp(table.lineDeviceCount, 0, kLineCount) : 0;
    bool learning = devices == 0;
    bool selectedUnlearnt = false;
    for (int i = 0; i < kLineCount; ++i) {
        if (m_ownCadence[i])
            continue;
        learning = learning || i < devices;
        selectedUnlearnt = selectedUnlearnt || (table.line[i].ringInterval[0] == 0 && f.Check1[i]);
    }
    if (selectedUnlearnt || (learning && !table.calibrationDone)) {
        f.txtRings = QStringLiteral("8");
        f.txtRingsEnabled = false;
        f.txtRingsToolTip = m_core.LoadText(1910);
    }

    const QString time = s.ReadSetting(kConfig, QStringLiteral("Time"));
    f.txtTime = time.isEmpty() ? QStringLiteral("180") : NumberText(NumericValue(time) - 15);

    f.txtSaveFile = s.ReadSetting(kConfig, QStringLiteral("SaveFile"));
    if (f.txtSaveFile.isEmpty())
        f.txtSaveFile = m_core.dataFolder + QStringLiteral("/waveFiles/");

    // An index outside the three languages has no option to select: English.
    const std::int32_t language =
        ToWhole32(NumericValue(s.ReadSetting(kConfig, QStringLiteral("Language"))));
    f.Option1 = (language >= 0 && language <= 2) ? language : 0;

    f.ChkPopCallId =
        Ticked(s.ReadSetting(kConfig, QStringLiteral("PopCallId"), QStringLiteral("0")));
    f.ChkMinOnStart =
        Ticked(s.ReadSetting(kConfig, QStringLiteral("MinOnStart"), QStringLiteral("0")));
    f.ChkStartWithSession = sessionautostart::isEnabled(sessionautostart::entryPath());
    f.cboBlockAction =
        BlockActionFromText(s.ReadSetting(QStringLiteral("Blocking"), QStringLiteral("Action")));
    f.notice = LoadNoticeFields(m_core, m_halfDuplex);

    table.popCallerId = f.ChkPopCallId ? 1 : 0;
    table.minimizeOnStart = f.ChkMinOnStart ? 1 : 0;
    m_core.setup.txtLine = f.txtLine;
    m_core.setup.txtRings = f.txtRings;
    m_core.setup.loaded = true;
    m_loaded = true;
}

void SetupDialog::setRings(const QString& text)
{
    m_fields.txtRings = text;
    if (m_loaded)
        m_core.setup.txtRings = text;
}

void SetupDialog::Unload()
{
    // The published values stay as the last load left them until a read of the
    // rings field loads the dialog again.
    m_loaded = false;
    m_core.setup.loaded = false;
}

void SetupDialog::cmdExit_Click()
{
    Unload();
}

SetupDialog::SaveStatus SetupDialog::cmdSave_Click()
{
    SettingsStore& s = m_core.settings;
    Fields& f = m_fields;
    m_focus = Field::None;

    if (std::none_of(f.Check1.begin(), f.Check1.end(), [](bool b) { return b; }))
        ShowMessage(m_core.LoadText(1078));

    for (int i = 0; i < kLineCount; ++i) {
        if (f.Check1[i]) {
            s.SaveConfig(kConfig, LineKey(i), QStringLiteral("1"));
        } else {
            s.SaveConfig(kConfig, LineKey(i), QStringLiteral("0"));
            // A line that is chosen again later may sit on another modem by then:
            // it learns its cadence anew.
            s.WriteSetting(LineKey(i), QStringLiteral("Param1"), QStringLiteral("0"));
        }
    }

    if (f.txtTime.isEmpty()) {
        ShowMessage(m_core.LoadText(1079));
        m_focus = Field::txtTime;
        return SaveStatus::TimeMissing;
    }
    const double time = NumericValue(f.txtTime) + 15;
    s.SaveConfig(kConfig, QStringLiteral("Time"), time);
    m_core.lineTable.maxRecordSeconds = ToWhole32(time);

    if (!f.txtSaveFile.isEmpty()) {
        // A relative folder would follow whatever the working folder happens to be
        // at the next start; anchor it where the program keeps its files.
        if (!f.txtSaveFile.startsWith(u'/'))
            f.txtSaveFile = m_core.dataFolder + u'/' + f.txtSaveFile;
        if (!f.txtSaveFile.endsWith(u'/'))
            f.txtSaveFile += u'/';
    }
    if (f.txtSaveFile.isEmpty()) {
        ShowMessage(m_core.LoadText(1080));
        m_focus = Field::txtSaveFile;
        return SaveStatus::FolderMissing;
    }
    if (const Result made = EnsureFolderPath(f.txtSaveFile); !made) {
        // Storing a folder that does not exist would lose every recording of the
        // next run; ask for another one and name the level that failed.
        ShowMessage(m_core.LoadText(1080) + u'\n' + made.error(), QStringLiteral("Parlowin"),
                    MessageIcon::Exclamation);
        m_focus = Field::txtSaveFile;
        return SaveStatus::FolderNotCreated;
    }
    s.SaveConfig(kConfig, QStringLiteral("SaveFile"), f.txtSaveFile);

    if (!f.txtRings.isEmpty())
        s.SaveConfig(kConfig, QStringLiteral("Rings"), f.txtRings);
    s.SaveConfig(kConfig, QStringLiteral("Language"), f.Option1);
    for (int i = 0; i < kLineCount; ++i)
        s.SaveConfig(QStringLiteral("Modem"), LineKey(i), f.txtLine[i]);
    s.SaveConfig(kConfig, QStringLiteral("PopCallID"), f.ChkPopCallId ? 1 : 0);
    s.SaveConfig(kConfig, QStringLiteral("MinOnStart"), f.ChkMinOnStart ? 1 : 0);
    s.SaveConfig(QStringLiteral("Blocking"), QStringLiteral("Action"),
                 BlockActionText(f.cboBlockAction));
    SaveNoticeFields(s, f.notice);
    // Written again while ticked, so the entry follows the program if it moved.
    if (const Result session =
            sessionautostart::set(sessionautostart::entryPath(), f.ChkStartWithSession,
                                  QCoreApplication::applicationFilePath());
        !session) {
        // The other settings are stored; say which part did not take.
        ShowMessage(m_core.LoadText(1651) + u'\n' + session.error(), QStringLiteral("Parlowin"),
                    MessageIcon::Exclamation);
    }

    ShowMessage(m_core.LoadText(1081));
    Unload();
    m_core.hooks.PressExit();
    return SaveStatus::Saved;
}
