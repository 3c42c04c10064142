#include "calls/RingCadence.h"

#include "base/Core.h"
#include "base/NumericText.h"
#include "base/SettingsStore.h"
#include "base/TelephonyService.h"
#include "calls/CallOperations.h"

#include <algorithm>

RingCadence::RingCadence(Core& core) : m_core(core)
{
    for (int n = 0; n < kLineCount; ++n)
        m_timer1[static_cast<std::size_t>(n)] =
            core.clock.createTimer([this, n] { Timer1_Timer(n); });
}

RingCadence::~RingCadence() = default;

void RingCadence::OnRing(std::uint32_t hLine, std::uint32_t deviceState, std::uint32_t ringCount)
{
    if (deviceState != tapi::LINEDEVSTATE_RINGING)
        return;
    const int n = m_core.lineTable.lineOfLine(hLine);
    if (n < 0)
        return;
    const LineState& line = m_core.lineTable.line[n];
    if (line.ownRingCadence == 0 && line.ringInterval[0] == 0)
        CalibrationRing(n, ringCount);
    else
        NormalRing(n, ringCount);
}

void RingCadence::NormalRing(int n, std::int64_t r)
{
    LineTable& t = m_core.lineTable;
    LineState& line = t.line[n];
    Timer& pickup = Timer1(n);
    // A ringsToAnswer of 0 (or below) means "never answer by count", even if a
    // provider reports a ring with count 0.
    if (line.hCall != 0 && line.hCall == m_answeredCall[static_cast<std::size_t>(n)])
        return;
    if (line.blocked != 0) {
        pickup.stop();
        return;
    }
    if (t.ringsToAnswer > 0 && r == t.ringsToAnswer) {
        pickup.stop();
        Answer(n, 1);
        return;
    }
    if (line.ownRingCadence > 0)
        return;
    if (r == 1) {
        pickup.setInterval(line.ringInterval[0]);
        pickup.setEnabled(true);
        m_core.clock.processEvents();
    } else if (r >= 2 && r <= 6) {
        // An IDLE of this line handled while we yield disables the timer; enabling
        // it afterwards is harmless: it then answers a line without a call, which
        // the service refuses.
        pickup.stop();
        pickup.setInterval(line.ringInterval[static_cast<std::size_t>(r - 1)]);
        m_core.clock.processEvents();
        pickup.setEnabled(true);
    }
    // Counts 0 and 7 on leave a running timer with its deadline: after ring 7 the
    // interval learnt after ring 6 still decides.
}

void RingCadence::Timer1_Timer(int n)
{
    if (!IsLineIndex(n))
        return;
    Timer1(n).stop();
    // The rings of a blocked call stop because it was dropped, or because the
    // caller gave up: nobody picked it up.
    if (m_core.lineTable.line[n].blocked != 0)
        return;
    Answer(n, 0);
}

void RingCadence::Answer(int n, std::int32_t autoAnswered)
{
    LineState& line = m_core.lineTable.line[n];
    line.autoAnswered = autoAnswered;
    if (AnswerCall(m_core, n) >= 0)
        m_answeredCall[static_cast<std::size_t>(n)] = line.hCall;
}

void RingCadence::CallOffered(int n)
{
    if (IsLineIndex(n))
        m_answeredCall[static_cast<std::size_t>(n)] = 0;
}

void RingCadence::CallEnded(int n)
{
    if (!IsLineIndex(n) || !m_firstRingSeen[static_cast<std::size_t>(n)])
        return;
    // The calibration call stopped ringing before ring 7: the notice asked the
    // person not to answer, and would go on asking while nothing is measured.
    m_firstRingSeen[static_cast<std::size_t>(n)] = false;
    m_core.LogStatus(m_core.LoadText(1908) + u' ' + QString::number(n) + m_core.LoadText(1909));
    if (std::none_of(m_firstRingSeen.begin(), m_firstRingSeen.end(), [](bool b) { return b; }))
        m_core.hooks.CloseCalibrationNotice();
}

void RingCadence::StoreInterval(int n, int k, double intervalMs)
{
    m_core.lineTable.line[n].learntInterval[static_cast<std::size_t>(k - 1)] =
        ToWhole32(intervalMs);
    m_core.settings.SaveConfig(QStringLiteral("Line") + QString::number(n),
                               QStringLiteral("Param") + QString::number(k), intervalMs);
}

void RingCadence::CalibrationRing(int n, std::int64_t r)
{
    LineTable& t = m_core.lineTable;
    LineState& line = t.line[n];
    const auto index = static_cast<std::size_t>(n);
    if (r == 1) {
        line.lastRingTime = static_cast<double>(m_core.clock.nowMs());
        m_firstRingSeen[index] = true;
        m_core.hooks.ShowCalibrationNotice(m_core.LoadText(1061));
    } else if (r >= 2 && r <= 6) {
        if (!m_firstRingSeen[index])
            return;
        const double d = static_cast<double>(m_core.clock.nowMs()) - line.lastRingTime + 100;
        line.lastRingTime = static_cast<double>(m_core.clock.nowMs());
        StoreInterval(n, static_cast<int>(r - 1), d);
        // The gap after ring 6 is never measured: the sixth interval is the fifth
        // with a wider margin.
        if (r == 6)
            StoreInterval(n, 6, d + 50);
    } else if (r == 7) {
        m_firstRingSeen[index] = false;
        if (line.learntInterval[0] != 0 && !t.calibrationDone) {
            m_core.settings.SaveConfig(QStringLiteral("Config"), QStringLiteral("Line"),
                                       QStringLiteral("1"));
            // Until now Setup held the rings at 8; the journal is where a person
            // reading back learns that the answering count is theirs to choose.
            m_core.LogStatus(m_core.LoadText(1900) + u' ' + QString::number(n) +
                             m_core.LoadText(1901));
        }
        m_core.hooks.ShowCalibrationMessage(m_core.LoadText(1062));
    }
}
