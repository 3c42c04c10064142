#include "rules/Away.h"

#include "base/Clock.h"
#include "base/Core.h"
#include "base/SettingsStore.h"
#include "rules/GreetingRules.h"

#include <algorithm>

namespace {

constexpr int kTextAwayEnded = 1473;
constexpr int kTextAwayUntil = 1475;
constexpr int kTextAwayAlways = 1476;
constexpr int kTextAwayOff = 1477;
constexpr int kTextAwayStarted = 1494;
constexpr int kTextAwayInvalid = 1495;
// The clock is looked at again at least this often, so a changed system time
// or a setting edited by hand is noticed within a minute.
constexpr std::int64_t kLongestWaitMs = 60000;

const QString kSection = QStringLiteral("Greetings");
const QString kKey = QStringLiteral("AwayUntil");

} // namespace

Away::Away(Core& core) : m_core(core), m_timer(core.clock.createTimer([this] { check(); })) {}

Away::~Away() = default;

QString Away::setting() const
{
    return m_core.settings.ReadSetting(kSection, kKey).trimmed();
}

bool Away::isOn() const
{
    return AwayIsOn(setting(), m_core.clock.localNow());
}

QString Away::statusText() const
{
    if (!isOn())
        return m_core.LoadText(kTextAwayOff);
    const std::optional<AwaySetting> away = ParseAwayUntil(setting());
    if (away->always)
        return m_core.LoadText(kTextAwayAlways);
    return m_core.LoadText(kTextAwayUntil).arg(FormatAwayUntil(away->until));
}

Result Away::switchOn(const QString& until)
{
    const std::optional<AwaySetting> away = ParseAwayUntil(until);
    if (!away)
        return Result::failure(m_core.LoadText(kTextAwayInvalid));
    const QString text = away->always ? QStringLiteral("always") : FormatAwayUntil(away->until);
    m_core.settings.WriteSetting(kSection, kKey, text);
    m_core.LogStatus(m_core.LoadText(kTextAwayStarted) + QStringLiteral(" (") + text + u')');
    check();
    emit changed();
    return {};
}

void Away::switchOff()
{
    const QString was = setting();
    m_core.settings.WriteSetting(kSection, kKey, QString());
    m_timer->stop();
    if (!was.isEmpty())
        m_core.LogStatus(m_core.LoadText(kTextAwayEnded) + QStringLiteral(" (") + was + u')');
    emit changed();
}

void Away::check()
{
    const QString text = setting();
    if (text.isEmpty()) {
        m_timer->stop();
        return;
    }
    if (!isOn()) {
        end();
        return;
    }
    arm();
}

void Away::arm()
{
    const std::optional<AwaySetting> away = ParseAwayUntil(setting());
    std::int64_t wait = kLongestWaitMs;
    if (away && !away->always) {
        const QDateTime now = m_core.clock.localNow();
        // A moment past the minute it names, so the check finds it over.
        wait = std::clamp<std::int64_t>(QDateTime(now.date(), now.time()).msecsTo(away->until) + 1,
                                        1, kLongestWaitMs);
    }
    m_timer->start(static_cast<int>(wait));
}

void Away::end()
{
    m_timer->stop();
    const QString was = setting();
    // A setting that is no time at all never was Away; it is left for the owner
    // to mend, and said once.
    if (!ParseAwayUntil(was)) {
        m_core.LogStatus(m_core.LoadText(kTextAwayInvalid) + QStringLiteral(" (") + was + u')');
        return;
    }
    m_core.settings.WriteSetting(kSection, kKey, QString());
    m_core.LogStatus(m_core.LoadText(kTextAwayEnded) + QStringLiteral(" (") + was + u')');
    emit ended();
    emit changed();
}
