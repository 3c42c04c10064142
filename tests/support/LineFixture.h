#pragma once

#include "audio/Capture.h"
#include "calls/CallStates.h"
#include "calls/RingCadence.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/FakeTelephony.h"
#include "tests/support/FakeWaveDevices.h"

#include <array>

// The telephony core on a fake clock with a scripted service: CoreFixture plus
// FakeTelephony, FakeAudio, the ring cadence and the call states, wired as the
// program wires them. The other subsystems are stand-ins that write to the same
// trace: StartGreeting "greeting", StartRecording "record:<kind>" (and marks the
// line recording with wave-in handle 0x500 + n; "refused:<kind>" while it is), ApplyRingRules
// "rules", the calibration window "notice" / "shutdownmsg", the dial-out timer "dialout",
// the dial-out window's far-end text "farend:<text>".
// Stopping a recording is the capture's own (its reset shows as "reset").
struct LineFixture : CoreFixture {
    LineFixture();

    CallTrace trace;
    FakeTelephony tel{trace};
    FakeAudio audio{trace};
    RingCadence rings{core};
    CallStates calls{core, rings};
    FakeTrueSpeechConversion conversion;
    Capture capture{core, conversion};
    std::array<bool, 4> timer2Disabled{};
    std::array<bool, 4> timer3Disabled{};
    std::array<bool, 4> greetingStopped{};
    QString calibrationText; // the last text given to the calibration window

    // Selects the lines in `Config`/`Line<n>`, gives them these learnt intervals,
    // runs InitTapi and OpenLines and clears the trace and the message boxes.
    void openLines(std::initializer_list<int> lines,
                   std::array<std::int32_t, 6> intervals = {4100, 4100, 4100, 4100, 4100, 4150});

    // Offers call hCall on the line and rings it `count` times, `gapMs` apart (the
    // first ring right after the offer); the clock runs the gaps.
    // Status lines written since openLines, without their time of day.
    QStringList callEvents() const { return events().mid(m_openEvents); }
    void offerAndRing(int line, std::uint32_t hCall, int count, int gapMs = 4000);

private:
    qsizetype m_openEvents = 0;
};
