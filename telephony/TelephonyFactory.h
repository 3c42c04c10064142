#pragma once

#include "base/LineTable.h"
#include "base/Result.h"
#include "telephony/modem/ModemProbe.h"
#include "telephony/sip/SipConfig.h"

#include <QString>
#include <array>
#include <memory>

class AudioService;
class Clock;
class ModemLines;
class ScenarioRunner;
class SimLines;
class SipLines;
class CombinedLines;
class TelephonyService;

// The line backend the program runs on, with the call audio that comes with it.
struct TelephonyBackend {
    TelephonyBackend();
    ~TelephonyBackend();
    TelephonyBackend(TelephonyBackend&&) noexcept;
    TelephonyBackend& operator=(TelephonyBackend&&) noexcept;

    std::unique_ptr<SimLines> simLines;
    // Voice modems on serial ports; when set, the program runs on them.
    std::unique_ptr<ModemLines> modemLines;
    // SIP accounts; when set, the program runs on them (after the modems' lines
    // when there are modems too).
    std::unique_ptr<SipLines> sipLines;
    // Modem lines and SIP lines together, as one service.
    std::unique_ptr<CombinedLines> combined;
    // Set for a scripted run; start it when the main window has finished loading.
    std::unique_ptr<ScenarioRunner> scenario;

    TelephonyService* telephony() const;
    AudioService* audio() const;
};

// The scenario named by PARLOWIN_SIM_SCRIPT, or empty.
QString SimScriptFromEnvironment();

// Which lines to run on, from the settings section "Telephony": "Backend" =
// "sim" forces simulated lines; "Ports" lists the modems' ports, separated by
// ";" (any character device, a link to a pseudo-terminal included). Without
// either, a run that may look for modems asks the serial ports of the machine.
// Section "Modem", keys "Device0" to "Device3": the stable name of the modem each
// line had when last seen (written at start-up).
struct TelephonyChoice {
    QString backend;
    QString ports;
    bool probeSerialPorts = false;
    std::array<QString, kLineCount> knownModems;
    // Where serial devices and their persistent names are looked for.
    QString deviceFolder = QLatin1String(kDeviceFolder);
    QString byIdFolder = QLatin1String(kSerialByIdFolder);
    // Section "Sip" (SipConfig.h).
    SipConfig sip;
};
// Reads the choice from the settings file (never writes it).
TelephonyChoice TelephonyChoiceFromSettings(const QString& settingsFile);

// Picks the backend. With a scenario path: simulated lines with the scenario's
// devices and failure rules, and a runner for its events. Without one (no modem
// backend exists yet): simulated lines with the default devices (one voice line,
// "Simulated voice line 0"). A failure is one line for standard error naming the
// scenario file and line; `backend` is then untouched and the run must not start.
//
// With modems chosen (listed in "Ports", or found by probing), the voice modems
// become lines 0 to 3: listed ports in their order; found ones on the line they
// had before (knownModems), new ones after them in a stable order (ModemProbe.h).
// A listed or known modem that is not there now keeps its line, which waits for
// it. SIP accounts take the lines after the modems', in account order, up to
// four lines in all. Simulated lines are used only when no modem is listed,
// known or found and no SIP account is set; "Backend" = "sim" forces them.
Result CreateTelephonyBackend(Clock& clock, const QString& scenarioPath, TelephonyBackend& backend,
                              const TelephonyChoice& choice = {});
