#include "telephony/TelephonyFactory.h"

#include "telephony/sim/Scenario.h"
#include "telephony/sim/ScenarioRunner.h"
#include "telephony/sim/SimLines.h"

#include <QtGlobal>

TelephonyBackend::TelephonyBackend() = default;
TelephonyBackend::~TelephonyBackend() = default;
TelephonyBackend::TelephonyBackend(TelephonyBackend&&) noexcept = default;
TelephonyBackend& TelephonyBackend::operator=(TelephonyBackend&&) noexcept = default;

TelephonyService* TelephonyBackend::telephony() const
{
    return simLines.get();
}

AudioService* TelephonyBackend::audio() const
{
    return simLines.get();
}

QString SimScriptFromEnvironment()
{
    return qEnvironmentVariable("PARLOWIN_SIM_SCRIPT");
}

Result CreateTelephonyBackend(Clock& clock, const QString& scenarioPath, TelephonyBackend& backend)
{
    TelephonyBackend made;
    if (scenarioPath.isEmpty()) {
        made.simLines = std::make_unique<SimLines>(clock);
    } else {
        Scenario scenario;
        QString error;
        if (!LoadScenario(scenarioPath, scenario, error))
            return Result::failure(error);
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
