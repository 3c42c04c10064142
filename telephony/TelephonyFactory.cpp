/*
 * Turns the settings and an optional scenario path into a ready line backend.
 * TelephonyChoiceFromSettings reads the wishes into a TelephonyChoice; CreateTelephonyBackend then
 * finds modems through ChosenModems, gives SIP accounts the lines left over, and falls back to
 * simulated lines when neither yields one. Everything is built in a local TelephonyBackend that is
 * moved to the caller only on success. telephony() and audio() return whichever object is set, so
 * callers need not know which kind of line runs.
 */
#include "telephony/TelephonyFactory.h"

#include "base/SettingsStore.h"
#include "telephony/CombinedLines.h"
#include "telephony/modem/ModemLines.h"
#include "telephony/modem/ModemProbe.h"
#include "telephony/sim/Scenario.h"
#include "telephony/sim/ScenarioRunner.h"
#include "telephony/sim/SimLines.h"
#include "telephony/sip/SipLines.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <optional>

// Defaulted here, not in the header: the unique_ptr members need the complete line types to
// destroy them, and the header only forward-declares those.
TelephonyBackend::TelephonyBackend() = default;
TelephonyBackend::~TelephonyBackend() = default;
TelephonyBackend::TelephonyBackend(TelephonyBackend&&) noexcept = default;
TelephonyBackend& TelephonyBackend::operator=(TelephonyBackend&&) noexcept = default;

TelephonyService* TelephonyBackend::telephony() const
{
    // The combined service is tested first because modemLines and sipLines are both set beside it;
    // testing either first would hide the other's lines. With nothing built the result is null.
    if (combined)
        return combined.get();
    if (sipLines)
        return sipLines.get();
    if (modemLines)
        return modemLines.get();
    return simLines.get();
}

AudioService* TelephonyBackend::audio() const
{
    if (combined)
        return combined.get();
    if (sipLines)
        return sipLines.get();
    if (modemLines)
        return modemLines.get();
    return simLines.get();
}

TelephonyChoice TelephonyChoiceFromSettings(const QString& settingsFile)
{
    TelephonyChoice choice;
    // Set before the file is opened, so a missing or unreadable settings file still leads to a
    // search for modems; a default TelephonyChoice does not probe.
    choice.probeSerialPorts = true;
    QFile file(settingsFile);
    if (!file.open(QIODevice::ReadOnly))
        return choice;
    const SettingsFileContent content = ParseSettingsFile(file.readAll());
    choice.sip = SipConfigFromSettings(content);
    for (const SettingsSection& section : content.sections) {
        const bool isModems =
            section.name.compare(QLatin1String("Modem"), Qt::CaseInsensitive) == 0;
        if (!isModems && section.name.compare(QLatin1String("Telephony"), Qt::CaseInsensitive) != 0)
            continue;
        for (const SettingsEntry& e : section.entries) {
            if (isModems) {
                for (std::size_t n = 0; n < choice.knownModems.size(); ++n)
                    if (e.key.compare(QStringLiteral("Device%1").arg(n), Qt::CaseInsensitive) == 0)
                        choice.knownModems[n] = e.value.trimmed();
                continue;
            }
            if (e.key.compare(QLatin1String("Ports"), Qt::CaseInsensitive) == 0)
                choice.ports = e.value.trimmed();
            else if (e.key.compare(QLatin1String("Backend"), Qt::CaseInsensitive) == 0)
                choice.backend = e.value.trimmed();
        }
    }
    return choice;
}

namespace {

void SayOnStderr(const QString& text)
{
    const QByteArray line = text.toUtf8() + "\n";
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

// Stands for a modem that is absent. For a known modem the caller passes the stable name, which
// then serves as the port too.
ModemInfo Awaited(const QString& port)
{
    ModemInfo info;
    info.port = port;
    info.stableKey = port;
    info.awaited = true;
    return info;
}

void SayAwaited(const ModemInfo& info)
{
    SayOnStderr(QStringLiteral("Parlowin: the modem at %1 is not there now (%2); its line "
                               "waits for it")
                    .arg(info.port, info.skipped));
}

// The voice modems of the choice, as lines 0 to 3; empty when none is listed,
// known or found.
std::vector<ModemInfo> ChosenModems(const TelephonyChoice& choice)
{
    std::vector<ModemInfo> lines;
    // Listed ports settle the matter: even when none gives a line, the function returns without
    // probing other ports.
    if (!choice.ports.isEmpty()) {
        for (const QString& listed : choice.ports.split(u';', Qt::SkipEmptyParts)) {
            ModemInfo info = ProbeModem(listed.trimmed());
            if (info.voice) {
                lines.push_back(std::move(info));
            } else if (ModemAbsent(info)) {
                SayAwaited(info);
                lines.push_back(Awaited(info.port));
            } else {
                SayOnStderr(QStringLiteral("Parlowin: %1 is no line: %2 (parlowin --modems "
                                           "tells more)")
                                .arg(info.port, info.skipped));
            }
        }
        return lines;
    }
    if (!choice.probeSerialPorts)
        return lines;
    std::vector<ModemInfo> found;
    for (const QString& port : CandidateSerialPorts(choice.deviceFolder)) {
        if (!SerialPortPresent(port))
            continue;
        ModemInfo info = ProbeModem(port, 700);
        if (info.voice)
            found.push_back(std::move(info));
    }
    SortStable(found, choice.byIdFolder);

    // A modem keeps the line it had, wherever it is plugged in now; one that is
    // not there keeps its line empty for it. New modems take the lines left.
    std::array<std::optional<ModemInfo>, 4> placed;
    for (std::size_t n = 0; n < placed.size(); ++n) {
        const QString& known = choice.knownModems[n];
        // A SIP account's line is no modem's: it is placed after the modems.
        if (known.isEmpty() || known.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ||
            known.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
            continue;
        auto it = std::find_if(found.begin(), found.end(),
                               [&](const ModemInfo& m) { return m.stableKey == known; });
        // A match is erased from found so the filling step below cannot place it a second time.
        if (it != found.end()) {
            placed[n] = std::move(*it);
            found.erase(it);
        } else {
            ModemInfo info = Awaited(known);
            info.skipped = QStringLiteral("not found");
            SayAwaited(info);
            placed[n] = std::move(info);
        }
    }
    // With A known on slot 0, an absent C known on slot 1 and B newly found, the slots become A,
    // awaited C, B. Found modems left when all four slots are taken get no line. The iterator is
    // taken only now because the erasures above would have invalidated it.
    auto next = found.begin();
    for (auto& slot : placed)
        if (!slot && next != found.end())
            slot = std::move(*next++);
    // Slots still empty are closed up, so the modems' lines run without gaps and SIP accounts can
    // start at the modem count.
    for (auto& slot : placed)
        if (slot)
            lines.push_back(std::move(*slot));
    return lines;
}

} // namespace

QString SimScriptFromEnvironment()
{
    return qEnvironmentVariable("PARLOWIN_SIM_SCRIPT");
}

Result CreateTelephonyBackend(Clock& clock, const QString& scenarioPath, TelephonyBackend& backend,
                              const TelephonyChoice& choice)
{
    TelephonyBackend made;
    const bool simForced = choice.backend.compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0;
    // A scenario or a forced simulation skips this whole block, so no serial port is probed and no
    // SIP account started.
    if (scenarioPath.isEmpty() && !simForced) {
        for (const QString& problem : choice.sip.problems)
            SayOnStderr(QStringLiteral("Parlowin: [Sip] %1").arg(problem));
        std::vector<ModemInfo> modems;
        if (!choice.ports.isEmpty() || choice.probeSerialPorts)
            modems = ChosenModems(choice);
        SipConfig sip = choice.sip;
        const std::size_t room = modems.size() < 4 ? 4 - modems.size() : 0;
        if (sip.accounts.size() > room) {
            SayOnStderr(QStringLiteral("Parlowin: %1 SIP account(s) left out: four lines in all")
                            .arg(sip.accounts.size() - room));
            sip.accounts.resize(room);
        }
        sip.firstLine = static_cast<int>(modems.size());
        if (!sip.accounts.empty()) {
            made.sipLines = std::make_unique<SipLines>(clock, std::move(sip));
            // Returning here discards made, so the caller's backend keeps its former content.
            if (Result r = made.sipLines->start(); !r)
                return r;
        }
        if (!modems.empty())
            made.modemLines = std::make_unique<ModemLines>(clock, std::move(modems));
        // CombinedLines gets plain pointers to objects that made still owns. Moving made into
        // backend later moves the owners only, so the pointers stay valid.
        if (made.modemLines && made.sipLines)
            made.combined = std::make_unique<CombinedLines>(
                std::vector<CombinedLines::Part>{{made.modemLines.get(), made.modemLines.get()},
                                                 {made.sipLines.get(), made.sipLines.get()}});
        if (made.modemLines || made.sipLines) {
            backend = std::move(made);
            return {};
        }
        if (!choice.ports.isEmpty())
            SayOnStderr(QStringLiteral("Parlowin: no voice modem answers on the ports of the "
                                       "settings; running on simulated lines"));
    }
    if (scenarioPath.isEmpty()) {
        made.simLines = std::make_unique<SimLines>(clock);
    } else {
        ResultOr<Scenario> loaded = LoadScenario(scenarioPath);
        if (!loaded)
            return loaded.result();
        Scenario scenario = std::move(loaded).value();
        made.simLines = std::make_unique<SimLines>(clock, scenario.devices);
        made.simLines->setHeardFolder(scenario.heardFolder);
        // Failure rules hold from the first operation: start-up's lineInitialize
        // and lineOpen come before the run starts.
        for (const ScenarioFailure& f : scenario.failures)
            made.simLines->failOperation(f.operation, f.result, f.device, f.times);
        // The scenario is moved last, since its devices, heard folder and failure rules are read
        // above. TelephonyBackend declares scenario after simLines, so destruction takes the
        // runner before the lines it was given.
        made.scenario =
            std::make_unique<ScenarioRunner>(clock, *made.simLines, std::move(scenario));
    }
    backend = std::move(made);
    return {};
}
