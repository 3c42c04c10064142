#include "tests/support/LineFixture.h"

#include "calls/LineSetup.h"

#include <gtest/gtest.h>

LineFixture::LineFixture()
{
    core.telephony = &tel;
    core.audio = &audio;
    core.setup.txtRings = QStringLiteral("3");
    core.setup.loaded = true;
    calls.InstallHooks();
    CoreHooks& h = core.hooks;
    h.StartGreeting = [this](int) { trace.add(QStringLiteral("greeting")); };
    h.StartRecording = [this](int n, const QString& kind, const QString&) {
        LineState& line = core.lineTable.line[static_cast<std::size_t>(n)];
        // As the capture does: a live capture is never replaced.
        if (line.recording == 1) {
            trace.add(QStringLiteral("refused:") + kind);
            return false;
        }
        trace.add(QStringLiteral("record:") + kind);
        line.recording = 1;
        line.hWaveIn = 0x500u + static_cast<std::uint32_t>(n);
        return true;
    };
    h.StopRecording = [this](int n) { capture.StopRecording(n); };
    h.StopGreeting = [this](int n) { greetingStopped[static_cast<std::size_t>(n)] = true; };
    h.ApplyRingRules = [this] { trace.add(QStringLiteral("rules")); };
    h.ShowCalibrationNotice = [this](const QString& text) {
        calibrationText = text;
        trace.add(QStringLiteral("notice"));
    };
    h.CloseCalibrationNotice = [this] { trace.add(QStringLiteral("noticeclosed")); };
    h.ShowCalibrationMessage = [this](const QString& text) {
        calibrationText = text;
        trace.add(QStringLiteral("shutdownmsg"));
    };
    h.EnableDialOutTimer1 = [this](int) { trace.add(QStringLiteral("dialout")); };
    h.ShowDialOutFarEnd = [this](int, const QString& text) {
        trace.add(QStringLiteral("farend:") + text);
    };
    h.DisableTimer2 = [this](int n) { timer2Disabled[static_cast<std::size_t>(n)] = true; };
    h.DisableTimer3 = [this](int n) { timer3Disabled[static_cast<std::size_t>(n)] = true; };
    tel.clock = &clock;
}

void LineFixture::openLines(std::initializer_list<int> lines, std::array<std::int32_t, 6> intervals)
{
    for (int n : lines) {
        // The settings and the line's state are in place before InitTapi and OpenLines run.
        settings.WriteSetting(QStringLiteral("Config"), QStringLiteral("Line") + QString::number(n),
                              QStringLiteral("1"));
        core.lineTable.line[static_cast<std::size_t>(n)].ringInterval = intervals;
        core.lineTable.line[static_cast<std::size_t>(n)].lineMediaMode =
            tapi::LINEMEDIAMODE_AUTOMATEDVOICE;
    }
    tel.deviceCount = 4;
    const std::int32_t initialised =
        InitTapi(core, [this](std::uint32_t d, std::uint32_t m, std::uint32_t i, std::uint32_t p1,
                              std::uint32_t p2,
                              std::uint32_t p3) { calls.LineCallback(d, m, i, p1, p2, p3); });
    EXPECT_EQ(initialised, 0);
    OpenLines(core);
    trace.clear();
    messages.clear();
    // The status lines of opening stay in events(); callEvents() starts after this count.
    m_openEvents = events().size();
}

void LineFixture::offerAndRing(int line, std::uint32_t hCall, int count, int gapMs)
{
    tel.offer(line, hCall);
    for (int r = 1; r <= count; ++r) {
        // Only the gaps between rings pass: three rings 4000 ms apart move the clock 8000 ms, and
        // it stands at the last ring on return. A count of 0 leaves just the offer.
        if (r > 1)
            clock.advance(gapMs);
        tel.ring(line, static_cast<std::uint32_t>(r));
    }
}
