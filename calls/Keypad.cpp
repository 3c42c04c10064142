#include "calls/Keypad.h"

#include "base/Core.h"
#include "calls/CallOperations.h"
#include "calls/RemoteSession.h"

#include <algorithm>
#include <utility>

namespace {

bool MayBePin(const QString& keys)
{
    QString digits = keys;
    if (digits.endsWith(u'#'))
        digits.chop(1);
    if (digits.size() < 6 || digits.size() > 12)
        return false;
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

Keypad::Keypad(Core& core) : m_core(core)
{
    for (int n = 0; n < kLineCount; ++n) {
        auto& timer = m_timTollSaver[static_cast<std::size_t>(n)];
        timer = core.clock.createTimer([this, n] { timTollSaver_Timer(n); });
        timer->setInterval(kTickMs);
    }
}

Keypad::~Keypad() = default;

void Keypad::InstallHooks()
{
    m_core.hooks.OnDigit = [this](int n, QChar key) { OnDigit(n, key); };
}

void Keypad::OnDigit(int n, QChar key)
{
    if (!IsLineIndex(n))
        return;
    LineState& line = m_core.lineTable.line[static_cast<std::size_t>(n)];
    if (key == u'*' && line.ownToneMs >= 0 && m_core.clock.nowMs() - line.ownToneMs < kOwnToneMs) {
        if (line.digits.isEmpty())
            m_afterOwnStar[static_cast<std::size_t>(n)] = true;
        return;
    }
    if (m_remote && m_remote->onKey(n, key))
        return;
    if (!timTollSaver(n).isEnabled())
        timTollSaver(n).start(kTickMs);
    line.digits += key;
    line.digitIdleTicks = 0;
}

void Keypad::timTollSaver_Timer(int n)
{
    if (!IsLineIndex(n))
        return;
    LineState& line = m_core.lineTable.line[static_cast<std::size_t>(n)];
    line.digitIdleTicks += 1;
    if (line.digitIdleTicks < kIdleTicks)
        return;
    timTollSaver(n).stop();
    line.digitIdleTicks = 0;
    RunKeypadCommand(n);
    line.digits.clear();
}

void Keypad::RunKeypadCommand(int n)
{
    if (!IsLineIndex(n))
        return;
    LineState& line = m_core.lineTable.line[static_cast<std::size_t>(n)];
    const QString& keys = line.digits;
    const bool afterOwnStar = std::exchange(m_afterOwnStar[static_cast<std::size_t>(n)], false);
    // A PIN's length of digits after a "*" the tone hid is the owner's entry,
    // whose "*" came at the tone's moment: never journaled as keys.
    if (afterOwnStar && m_remote && MayBePin(keys) && m_remote->onEntry(n, u'*' + keys))
        return;
    if (keys.size() == 1 && keys[0] >= u'1' && keys[0] <= u'4') {
        const int k = keys[0].digitValue();
        m_core.LogStatus(QStringLiteral("Line") + QString::number(n) + m_core.LoadText(1063 + k));
        m_core.hooks.PlayOneShotSound(m_core.dataFile(QStringLiteral("0%1.wav").arg(k)));
        return;
    }
    if (keys == QLatin1String("*"))
        return;
    // The PIN is never journaled, right or wrong.
    if (m_remote && keys.startsWith(u'*') && m_remote->onEntry(n, keys))
        return;
    if (keys == QLatin1String("#")) {
        // A line that is not recording is still hung up.
        m_core.hooks.StopRecording(n);
        m_core.LogStatus(u'#' + m_core.LoadText(1033));
        m_core.hooks.EnableDropCall(n);
        return;
    }
    m_core.LogStatus(QStringLiteral("[ ") + keys + QStringLiteral(" ]"));
}
