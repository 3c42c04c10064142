// Ring cadence on the real executable in real time: a calibration call that
// rings seven times 4000 ms apart, then, on the same data folder, a call picked
// up on an extension that the program must notice within the learnt tolerance.
#include "tests/support/DemoFiles.h"
#include "tests/support/ProgramRun.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

constexpr int kRingGapMs = 4000;
// Event delivery and timer ticks of a loaded machine: what the measured gaps and
// the pickup answer may stray from the ideal.
constexpr int kJitterMs = 30;

QString speechFile()
{
    return DemoFile("caller-speech.wav");
}

} // namespace

TEST(CalibrationE2E, SevenRingsLearnTheCadenceThenAPickupIsAnsweredWithinTheTolerance)
{
    TestApplication app;
    TempHome home;
    ProgramRun calibration(home, PARLOWIN_EXE);
    calibration.writeSettings("[Config]\nLanguage=0\nLine=0\nLine0=1\nRings=4\nSaveFile=" +
                              home.data().toUtf8() + "/waveFiles/\n");
    const QString learnScript =
        calibration.writeScenario("calibrate.scn", "heard folder=heard-calibration\n"
                                                   "1500 0 ring count=9 interval=4000\n");
    ASSERT_TRUE(calibration.start(learnScript));
    qint64 firstRingSeenMs = -1;
    ASSERT_TRUE(calibration.waitFor(
        [&] {
            if (firstRingSeenMs < 0 && calibration.journal().contains("Line0Ring..."))
                firstRingSeenMs = calibration.elapsedMs();
            return !calibration.running();
        },
        60000))
        << calibration.standardError().toStdString();
    EXPECT_FALSE(calibration.crashed());
    EXPECT_EQ(calibration.exitCode(), 0) << calibration.standardError().toStdString();

    const QString ini = calibration.settingsText();
    for (int k = 1; k <= 6; ++k) {
        const int expected = kRingGapMs + (k == 6 ? 150 : 100);
        const QString value = IniValue(ini, "Line0", QStringLiteral("Param%1").arg(k));
        bool whole = false;
        const int learnt = value.toInt(&whole);
        EXPECT_TRUE(whole) << "Param" << k << " = " << value.toStdString();
        // A ring delivered late makes one gap longer and the next one shorter.
        EXPECT_NEAR(learnt, expected, kJitterMs) << "Param" << k;
        std::printf("[ measure  ] Line0 Param%d = %d (ideal %d)\n", k, learnt, expected);
    }
    EXPECT_EQ(IniValue(ini, "Config", "Line"), "1");
    EXPECT_TRUE(calibration.recordings().isEmpty()) << "a calibration call is never answered";

    // The program ends itself about three seconds after ring 7: 2000 ms for the
    // message window, 1000 ms for Timer6. The far end sees its line closed then.
    const std::vector<HeardCall> learnt = ReadHeardCalls(home.root() + "/heard-calibration");
    ASSERT_EQ(learnt.size(), 1u);
    const HeardCall& call = learnt.front();
    const qint64 ring7 = call.at("ring 7");
    const qint64 closed = call.at("line closed");
    ASSERT_GE(ring7, 0);
    ASSERT_GE(closed, 0);
    EXPECT_EQ(call.at("ring 8"), -1);
    EXPECT_EQ(call.at("answer"), -1);
    EXPECT_NEAR(ring7, 6 * kRingGapMs, 6 * kJitterMs);
    EXPECT_GE(closed - ring7, 3000 - kJitterMs);
    EXPECT_LE(closed - ring7, 3000 + 500);
    // The same seen from outside: from the journal's ring to the process's end.
    ASSERT_GE(firstRingSeenMs, 0);
    const qint64 ringToExit = calibration.exitedAtMs() - firstRingSeenMs;
    EXPECT_GE(ringToExit, 6 * kRingGapMs + 3000 - 300);
    EXPECT_LE(ringToExit, 6 * kRingGapMs + 3000 + 1500);
    std::printf("[ measure  ] ring 7 to line closed %lld ms; first ring in the journal to the "
                "process's end %lld ms (ideal %d)\n",
                static_cast<long long>(closed - ring7), static_cast<long long>(ringToExit),
                6 * kRingGapMs + 3000);

    // Restarted on the learnt cadence: three rings, then someone answers on an
    // extension. The missing fourth ring is noticed and the line taken.
    ProgramRun pickup(home, PARLOWIN_EXE);
    const QString pickupScript =
        pickup.writeScenario("pickup.scn", "heard folder=heard-pickup\n"
                                           "1000 0 audio file=\"" +
                                               speechFile().toUtf8() +
                                               "\"\n"
                                               "1500 0 ring count=10 interval=4000\n"
                                               "10500 0 pickup\n"
                                               "20000 0 hangup\n"
                                               "24000 quit\n");
    ASSERT_TRUE(pickup.start(pickupScript));
    ASSERT_TRUE(pickup.waitForExit(60000)) << pickup.standardError().toStdString();
    EXPECT_FALSE(pickup.crashed());
    EXPECT_EQ(pickup.exitCode(), 0) << pickup.standardError().toStdString();
    EXPECT_FALSE(pickup.standardError().contains("Please Do Not Answer"));

    const std::vector<HeardCall> calls = ReadHeardCalls(home.root() + "/heard-pickup");
    ASSERT_EQ(calls.size(), 1u);
    const HeardCall& picked = calls.front();
    const qint64 ring3 = picked.at("ring 3");
    const qint64 answer = picked.at("answer");
    ASSERT_GE(ring3, 0);
    ASSERT_GE(answer, 0) << "the pickup was not noticed";
    EXPECT_EQ(picked.at("ring 4"), -1);
    const int learnt3 = IniValue(ini, "Line0", "Param3").toInt();
    // Never while the call could still ring, and within the 100 ms the learnt
    // interval adds to the gap (plus the timer's own lateness).
    const qint64 afterMissedRing = answer - ring3 - kRingGapMs;
    EXPECT_GE(answer - ring3, learnt3 - 2);
    EXPECT_GE(afterMissedRing, 0);
    EXPECT_LE(afterMissedRing, 100 + kJitterMs);
    std::printf("[ measure  ] pickup answered %lld ms after the missing ring was due "
                "(learnt Param3 %d: timer late by %lld ms)\n",
                static_cast<long long>(afterMissedRing), learnt3,
                static_cast<long long>(answer - ring3 - learnt3));

    const QStringList recordings = pickup.recordings();
    ASSERT_EQ(recordings.size(), 1) << recordings.join(", ").toStdString();
    EXPECT_TRUE(recordings.front().startsWith(u'M')) << recordings.front().toStdString();
    EXPECT_TRUE(pickup.settingsText().contains(recordings.front()))
        << "the recording is in the recent list";
    const QStringList journal = pickup.journal();
    EXPECT_TRUE(journal.contains("Line0Start Recording")) << journal.join("\n").toStdString();
}
