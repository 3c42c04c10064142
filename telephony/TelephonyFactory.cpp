#include "telephony/TelephonyFactory.h"

#include "base/SettingsStore.h"
#include "telephony/modem/ModemLines.h"
#include "telephony/modem/ModemProbe.h"
#include "telephony/sim/Scenario.h"
#include "telephony/sim/ScenarioRunner.h"
#include "telephony/sim/SimLines.h"

#include <QFile>
#include <QtGlobal>

#include <cstdio>

TelephonyBackend::TelephonyBackend() = default;
TelephonyBackend::~TelephonyBackend() = default;
TelephonyBackend::TelephonyBackend(TelephonyBackend&&) noexcept = default;
TelephonyBackend& TelephonyBackend::operator=(TelephonyBackend&&) noexcept = default;

TelephonyService* TelephonyBackend::telephony() const
{
    if (modemLines)
        return modemLines.get();
    return simLines.get();
}

AudioService* TelephonyBackend::audio() const
{
    if (modemLines)
        return modemLines.get();
    return simLines.get();
}

TelephonyChoice TelephonyChoiceFromSettings(const QString& settingsFile)
{
    TelephonyChoice choice;
    choice.probeSerialPorts = true;
    QFile file(settingsFile);
    if (!file.open(QIODevice::ReadOnly))
        return choice;
    const SettingsFileContent content = ParseSettingsFile(file.readAll());
    for (const SettingsSection& section : content.sections) {
        if (section.name.compare(QLatin1String("Telephony"), Qt::CaseInsensitive) != 0)
            continue;
        for (const SettingsEntry& e : section.entries) {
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

// The voice modems of the choice, as lines 0 to 3; empty when none answers.
std::vector<ModemInfo> ChosenModems(const TelephonyChoice& choice)
{
    std::vector<ModemInfo> found;
    if (!choice.ports.isEmpty()) {
        for (const QString& port : choice.ports.split(u';', Qt::SkipEmptyParts)) {
            ModemInfo info = ProbeModem(port.trimmed());
            if (info.voice)
                found.push_back(std::move(info));
            else
                SayOnStderr(QStringLiteral("Parlowin: %1 is no line: %2 (parlowin --modems "
                                           "tells more)")
                                .arg(info.port, info.skipped));
        }
        return found;
    }
    if (!choice.probeSerialPorts)
        return found;
    for (const QString& port : CandidateSerialPorts()) {
        if (!SerialPortPresent(port))
            continue;
        ModemInfo info = ProbeModem(port, 700);
        if (info.voice)
            found.push_back(std::move(info));
    }
    SortStable(found);
    return found;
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
    if (scenarioPath.isEmpty() && !simForced &&
        (!choice.ports.isEmpty() || choice.probeSerialPorts)) {
        std::vector<ModemInfo> modems = ChosenModems(choice);
        if (!modems.empty()) {
            made.modemLines = std::make_unique<ModemLines>(clock, std::move(modems));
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
        made.scenario =
            std::make_unique<ScenarioRunner>(clock, *made.simLines, std::move(scenario));
    }
    backend = std::move(made);
    return {};
}
