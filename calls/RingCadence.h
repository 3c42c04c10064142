#pragma once

#include "base/Clock.h"
#include "base/LineTable.h"

#include <array>
#include <cstdint>
#include <memory>

struct Core;

// Ring counting, ring-cadence calibration and pickup detection.
//
// The modem cannot hear a handset lifted on an extension, so a calibrated line
// watches the rhythm of the rings instead: every ring 1..6 arms the pickup timer
// `Timer1` with the learnt interval ringInterval[k-1] (the measured gap plus
// 100 ms, 150 ms after ring 6). When the next ring does not come in that time the
// ringing stopped because someone answered, and the system takes the line so the
// conversation is recorded. The ring whose count equals ringsToAnswer answers.
//
// A line whose first ringInterval is 0 is in calibration mode: rings 2..6 of a
// call store the gaps as `Line<n>`/`Param1..6`, ring 7 marks the installation
// calibrated (`Config`/`Line` = "1") and asks for the automatic shutdown through
// core.hooks.ShowCalibrationMessage(text 1062). Calibration never answers.
//
// A line that rings on its own clock (LineState::ownRingCadence, a SIP line) is
// never calibrated and never watched for a pickup: its rings only count.
class RingCadence {
public:
    explicit RingCadence(Core& core);
    ~RingCadence();

    // LINE_LINEDEVSTATE: hDevice, dwParam1 and dwParam3 (the ring count, 1 at a
    // call's first ring).
    void OnRing(std::uint32_t hLine, std::uint32_t deviceState, std::uint32_t ringCount);

    // The pickup timer of line n (0..3): stopped by the answering ring, by its own
    // tick and by the call's IDLE. Start-up presets its interval.
    Timer& Timer1(int n) { return *m_timer1[static_cast<std::size_t>(n)]; }
    void Timer1_Timer(int n);

    // A call was offered on line n. A provider may hand out a freed call handle
    // again, so the new call must not be taken for the one answered before.
    void CallOffered(int n);
    // The call of line n is gone. A calibration call that ended before its
    // seventh ring closes the calibration notice and says so in the journal.
    void CallEnded(int n);

private:
    void NormalRing(int n, std::int64_t ringCount);
    void CalibrationRing(int n, std::int64_t ringCount);
    void StoreInterval(int n, int k, double intervalMs);
    void Answer(int n, std::int32_t autoAnswered);

    Core& m_core;
    std::array<std::unique_ptr<Timer>, kLineCount> m_timer1;
    // Whether this call's ring 1 was seen on a line in calibration. A gap measured
    // from anything else (the program started while the line rang) is not a gap
    // between two rings and must not become a learnt interval.
    std::array<bool, kLineCount> m_firstRingSeen{};
    // The call the system last took on each line. A ring already queued when the
    // line was taken must not answer the call a second time as "answered by
    // count", which would play the greeting to someone who picked up. Only an
    // answer the service accepted counts: a refused one leaves the call ringing,
    // and its later rings must still be able to take it.
    std::array<std::uint32_t, kLineCount> m_answeredCall{};
};
