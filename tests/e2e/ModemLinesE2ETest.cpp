// The real program on emulated voice modems (Telephony/Ports pointing at
// pseudo-terminals), in real time: the whole path from the serial port to the
// recording on disk.
#include "tests/support/EmulatedModem.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Each test starts emulated modems, writes their ports into the settings, runs the program on them
// and then steers the calls with orders to the modem. Progress is followed through two records:
// the modem's log shows what reached the serial port, the journal what the program made of it. A
// modem must be set up before it is told to ring, and a recording must be on disk before the
// program is terminated. Where one modem serves several calls or runs, its log keeps growing, so
// waits start from a remembered length.
constexpr int kRingGapMs = 2000;

QByteArray Calibrated(const TempHome& home, const QStringList& ports, int lines)
{
    QByteArray ini =
        "[Config]\nLanguage=0\nLine=1\nTime=195\nRings=2\nSaveFile=" + home.data().toUtf8() +
        "/waveFiles/\n";
    // These keys must be added before the first [LineN] heading, because an INI key belongs to the
    // heading above it.
    for (int n = 0; n < lines; ++n)
        ini += "Line" + QByteArray::number(n) + "=1\n";
    for (int n = 0; n < lines; ++n) {
        ini += "[Line" + QByteArray::number(n) + "]\n";
        for (int k = 1; k <= 6; ++k)
            ini += "Param" + QByteArray::number(k) + "=2100\n";
    }
    ini += "[Telephony]\nPorts=" + ports.join(';').toUtf8() + "\n";
    return ini;
}

// Eight samples make a millisecond at 8000 a second, so 1500 ms become 12000 samples of a pure
// tone that ToneShare can find again.
void WriteGreeting(const QString& path, int ms, double hz)
{
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(ms * 8));
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * hz * double(i) / 8000));
    WriteTestWave(path, 8000, 1, pcm);
}

// Gives no starting point in the log, so it suits only a modem's first set-up. After a restart or
// a call the tests wait with a remembered log length instead, or an earlier line would match.
bool ModemSetUp(EmulatedModem& modem)
{
    return modem.waitForLog("< AT+VLS=0", 20000) >= 0;
}

} // namespace

TEST(ModemE2E, AnsweredCallWithGreetingMessageAndCallerIdentity)
{
    TestApplication app;
    TempHome home;
    EmulatedModem modem(PARLOWIN_MODEM_EMU, {"--family", "usr"});
    ASSERT_TRUE(modem.started());
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(Calibrated(home, {modem.port()}, 1));
    WriteGreeting(home.data() + "/Greeting.wav", 1500, 1000);
    ASSERT_TRUE(run.start({}));
    ASSERT_TRUE(ModemSetUp(modem)) << run.standardError().toStdString();
    // Four rings are more than the Rings=2 of the settings, so the program answers while the modem
    // still rings.
    modem.order("ring 4 2000 5551234 JOHN DOE");
    ASSERT_TRUE(run.waitFor([&] { return run.journal().contains("Line0Start Recording"); }, 20000))
        << run.journal().join("\n").toStdString();
    // The caller speaks long enough for a recording that is kept.
    SpinUntil([] { return false; }, 7000);
    // Tells the modem that the caller has gone; the program must notice this and put the line on
    // hook itself.
    modem.order("hangup busy");
    ASSERT_GE(modem.waitForLog("on-hook", 10000), 0) << run.journal().join("\n").toStdString();
    // The result is not checked here: the wait only gives the file time to appear, and the count
    // after the exit decides.
    run.waitFor([&] { return !run.recordings().isEmpty(); }, 10000);
    // The run has no scenario and so no quit; it must be ended from outside.
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));

    const QStringList journal = run.journal();
    EXPECT_TRUE(journal.contains("CallerID:5551234")) << journal.join("\n").toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1)
        << journal.join("\n").toStdString() << "\n"
        << run.filesEndingWith("").join("\n").toStdString() << run.standardError().toStdString();
    // An answered call's file begins with A, a conversation picked up on an extension with M.
    EXPECT_TRUE(recordings[0].startsWith(u'A')) << recordings[0].toStdString();
    EXPECT_TRUE(recordings[0].contains("5551234")) << recordings[0].toStdString();
    // What the caller heard: the greeting, then the tone.
    const std::vector<std::int16_t> heard = ReadTestWaveSamples(modem.heardFile());
    ASSERT_GE(heard.size(), 12000u);
    // One second out of the 1.5 s greeting, starting 0.1 s in, so that a slightly late start of
    // playback does no harm.
    EXPECT_GT(ToneShare({heard.begin() + 800, heard.begin() + 8800}, 1000), 0.4);
    bool star = false;
    // The search begins at sample 12000, the length of the greeting. Windows of 800 samples move
    // on by 400, so a tone of 1200 samples or more fills at least one of them completely.
    for (std::size_t at = 12000; at + 800 <= heard.size() && !star; at += 400) {
        const std::vector<std::int16_t> piece(heard.begin() + long(at),
                                              heard.begin() + long(at) + 800);
        // The * key is 941 Hz and 1209 Hz together. Other keys share one of the two, so both must
        // be strong in the same window.
        star = ToneShare(piece, 941) > 0.2 && ToneShare(piece, 1209) > 0.2;
    }
    EXPECT_TRUE(star) << "no * tone after the greeting";
}

// Two runs share one home and one modem: the first learns the ring gaps and ends by itself, the
// second works with the settings it left.
TEST(ModemE2E, CalibrationThenAPickupOnAnExtensionIsRecorded)
{
    TestApplication app;
    TempHome home;
    EmulatedModem modem(PARLOWIN_MODEM_EMU, {"--family", "conexant"});
    ASSERT_TRUE(modem.started());
    {
        ProgramRun calibration(home, PARLOWIN_EXE);
        // Unlike Calibrated, this has Line=0 and no Param values, so the gaps have to be measured.
        calibration.writeSettings(
            "[Config]\nLanguage=0\nLine=0\nLine0=1\nRings=4\nSaveFile=" + home.data().toUtf8() +
            "/waveFiles/\n[Telephony]\nPorts=" + modem.port().toUtf8() + "\n");
        ASSERT_TRUE(calibration.start({}));
        ASSERT_TRUE(ModemSetUp(modem));
        // Nine rings have eight gaps between them, enough for the six Params.
        modem.order("ring 9 " + QByteArray::number(kRingGapMs));
        ASSERT_TRUE(calibration.waitForExit(40000))
            << calibration.journal().join("\n").toStdString();
        const QString settings = calibration.settingsText();
        for (int k = 1; k <= 6; ++k) {
            const QRegularExpression param(QStringLiteral("Param%1=(\\d+)").arg(k));
            const auto m = param.match(settings);
            // With a gap of 2000 ms each Param should be near 2100; anything from 1800 to 2400
            // passes.
            ASSERT_TRUE(m.hasMatch()) << settings.toStdString();
            // Learnt gap = measured gap + 100 ms; the measurement carries the
            // delivery delays of a loaded machine through a real serial path.
            EXPECT_NEAR(m.captured(1).toInt(), kRingGapMs + 100, 300) << k;
        }
    }
    // Rung three times, then someone answers on an extension: the program
    // takes the line and records the conversation.
    ProgramRun run(home, PARLOWIN_EXE);
    // No settings are written here, since that would overwrite what the calibration learnt.
    ASSERT_TRUE(run.start({}));
    // The log still holds the calibration run's lines, which must not be taken for this run's
    // set-up or hang-up.
    const int before = int(modem.log().size());
    ASSERT_GE(modem.waitForLog("< AT+VLS=0", 20000, before), 0);
    // Three rings stay below the Rings=4 of the settings, so the program does not answer by itself
    // and the silence afterwards means a pickup.
    modem.order("ring 3 " + QByteArray::number(kRingGapMs));
    ASSERT_TRUE(run.waitFor([&] { return run.journal().contains("Line0Start Recording"); }, 20000))
        << run.journal().join("\n").toStdString();
    SpinUntil([] { return false; }, 7000);
    modem.order("hangup loop");
    ASSERT_GE(modem.waitForLog("on-hook", 10000, before), 0);
    run.waitFor([&] { return !run.recordings().isEmpty(); }, 10000);
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 1) << run.journal().join("\n").toStdString();
    EXPECT_TRUE(recordings[0].startsWith(u'M')) << recordings[0].toStdString();
}

// A fault on one line must leave the other three calls alone, keep what was recorded on the broken
// one, and clear when the modem returns.
TEST(ModemE2E, FourModemsAtOnceAndOneUnpluggedMidCall)
{
    TestApplication app;
    TempHome home;
    std::vector<std::unique_ptr<EmulatedModem>> modems;
    QStringList ports;
    // Even lines get the usr family and odd ones conexant, so the modem unplugged later, number 2,
    // is a usr.
    for (int i = 0; i < 4; ++i) {
        modems.push_back(std::make_unique<EmulatedModem>(
            PARLOWIN_MODEM_EMU, QStringList{"--family", i % 2 ? "conexant" : "usr"}));
        ASSERT_TRUE(modems.back()->started());
        ports << modems.back()->port();
    }
    ProgramRun run(home, PARLOWIN_EXE);
    run.writeSettings(Calibrated(home, ports, 4));
    ASSERT_TRUE(run.start({}));
    // All four must be ready before the first rings, so that the calls overlap.
    for (auto& m : modems)
        ASSERT_TRUE(ModemSetUp(*m)) << run.standardError().toStdString();
    // The last digit of the caller's number is the line, 5550000 to 5550003, which lets each
    // recording be traced to its call at the end.
    for (int i = 0; i < 4; ++i)
        modems[std::size_t(i)]->order("ring 4 2000 555000" + QByteArray::number(i));
    ASSERT_TRUE(run.waitFor(
        [&] {
            // One copy of the journal for each poll, so the four lines are judged on the same
            // state.
            const QStringList j = run.journal();
            for (int i = 0; i < 4; ++i)
                if (!j.contains(QStringLiteral("Line%1Start Recording").arg(i)))
                    return false;
            return true;
        },
        25000))
        << run.journal().join("\n").toStdString();
    SpinUntil([] { return false; }, 7000);
    // Pulled while its recording runs: this call never gets a hang-up, yet its file must still be
    // finished.
    modems[2]->order("unplug");
    ASSERT_TRUE(
        run.waitFor([&] { return !run.journal().filter("Modem fault on line 2").isEmpty(); }, 8000))
        << run.journal().join("\n").toStdString();
    for (int i : {0, 1, 3})
        modems[std::size_t(i)]->order("hangup busy");
    // Modem 2 is left out, as its call ended with the unplugging.
    for (int i : {0, 1, 3})
        ASSERT_GE(modems[std::size_t(i)]->waitForLog("on-hook", 10000), 0) << i;
    modems[2]->order("replug");
    ASSERT_TRUE(run.waitFor(
        [&] { return !run.journal().filter("Modem is back on line 2").isEmpty(); }, 15000))
        << run.journal().join("\n").toStdString();
    run.waitFor([&] { return run.recordings().size() >= 4; }, 10000);
    run.terminate();
    ASSERT_TRUE(run.waitForExit(20000));
    const QStringList journal = run.journal();
    // One unplugging makes one journal entry, however often the port is tried before the modem is
    // back.
    EXPECT_EQ(journal.filter("Modem fault on line").size(), 1) << journal.join("\n").toStdString();
    // Every call was recorded, the one cut off by the unplugged modem included.
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 4) << journal.join("\n").toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recordings.filter(QStringLiteral("555000%1").arg(i)).size(), 1) << i;
}

TEST(ModemE2E, ModemsOptionListsWhatAnsweredAndWhyTheRestWasSkipped)
{
    TestApplication app;
    TempHome home;
    EmulatedModem modem(PARLOWIN_MODEM_EMU, {"--family", "conexant", "--error-optional"});
    ASSERT_TRUE(modem.started());
    // Three ports for three outcomes: a working modem, a device that exists but is no serial port,
    // and a path that does not exist.
    WriteAll(home.settingsFile(), "[Telephony]\nPorts=" + modem.port().toUtf8() + ";/dev/null;" +
                                      modem.port().toUtf8() + "-unplugged\n");
    QProcess process;
    // The program is started without ProgramRun here, so the environment must point it at the
    // temporary home where the settings were written.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PARLOWIN_HOME", home.data());
    env.insert("XDG_CONFIG_HOME", home.config());
    process.setProcessEnvironment(env);
    process.start(PARLOWIN_EXE, {"--modems"});
    // With --modems the program prints its list and ends by itself.
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("line 0: " + modem.port())) << out.toStdString();
    EXPECT_TRUE(out.contains("identity: CX93001-EIS_V0.2002-V92")) << out.toStdString();
    EXPECT_TRUE(out.contains("recording in: 8-bit linear")) << out.toStdString();
    EXPECT_TRUE(out.contains("caller identity: no")) << out.toStdString();
    EXPECT_TRUE(out.contains("skipped: not a serial port")) << out.toStdString();
    EXPECT_TRUE(out.contains("skipped: no such device")) << out.toStdString();
}

TEST(ModemE2E, KeypadMenuTwoCallsInARowAndARestartThatKeepsTheLines)
{
    TestApplication app;
    TempHome home;
    EmulatedModem first(PARLOWIN_MODEM_EMU, {"--family", "usr"});
    EmulatedModem second(PARLOWIN_MODEM_EMU, {"--family", "conexant"});
    ASSERT_TRUE(first.started() && second.started());
    // As a run that learnt the cadences left them: the modems are named, so the
    // restart finds the same modem on each line and keeps what it learnt.
    const QByteArray settings = Calibrated(home, {first.port(), second.port()}, 2) +
                                "[Modem]\nLine0=U.S. Robotics 56K Voice USB (" +
                                first.port().toUtf8() + ")  [12]\nLine1=CX93001-EIS_V0.2002-V92 (" +
                                second.port().toUtf8() + ")  [12]\n";
    WriteGreeting(home.data() + "/Greeting.wav", 500, 1000);
    // Counts entries equal to the whole line, not those that merely contain it.
    const auto count = [](const QStringList& lines, const QString& line) {
        return lines.count(line);
    };
    {
        ProgramRun run(home, PARLOWIN_EXE);
        run.writeSettings(settings);
        ASSERT_TRUE(run.start({}));
        ASSERT_TRUE(ModemSetUp(first) && ModemSetUp(second)) << run.standardError().toStdString();

        // The caller asks for prompt 1, then ends the recording with "#": the
        // program hangs up by itself.
        first.order("ring 4 2000 5551111");
        ASSERT_TRUE(
            run.waitFor([&] { return run.journal().contains("Line0Start Recording"); }, 20000))
            << run.journal().join("\n").toStdString();
        first.order("keys 1");
        ASSERT_TRUE(run.waitFor([&] { return run.journal().contains("Line0Calling 01"); }, 5000))
            << run.journal().join("\n").toStdString();
        SpinUntil([] { return false; }, 5000);
        // Taken before the key is sent, so that the on-hook found afterwards is the one "#"
        // caused. The wait for the modem's next set-up starts from here too.
        const int hungUp = int(first.log().size());
        first.order("keys #");
        ASSERT_TRUE(run.waitFor([&] { return run.journal().contains("#End of Recording"); }, 5000))
            << run.journal().join("\n").toStdString();
        ASSERT_GE(first.waitForLog("on-hook", 5000, hungUp), 0)
            << run.journal().join("\n").toStdString();

        // At once the next caller on the same modem, who hangs up himself.
        ASSERT_GE(first.waitForLog("< AT+VLS=0", 10000, hungUp), 0);
        first.order("ring 4 2000 5552222");
        // The first call's entry is still in the journal, so finding the line proves nothing; it
        // must be there twice.
        ASSERT_TRUE(run.waitFor(
            [&] { return count(run.journal(), QStringLiteral("Line0Start Recording")) == 2; },
            20000))
            << run.journal().join("\n").toStdString();
        SpinUntil([] { return false; }, 6000);
        // Skips the first call's on-hook, which is already in the log.
        const int secondCall = int(first.log().size());
        first.order("hangup busy");
        ASSERT_GE(first.waitForLog("on-hook", 10000, secondCall), 0);
        run.waitFor([&] { return run.recordings().size() >= 2; }, 10000);
        run.terminate();
        ASSERT_TRUE(run.waitForExit(20000));
    }
    // Restarted, each modem is the line it was: a call on the second one is
    // line 1's.
    {
        // Uses the settings as the first run left them; writing them anew would hide a lost or
        // swapped line.
        ProgramRun run(home, PARLOWIN_EXE);
        // Remembered before the start, so no line of the new set-up can be missed.
        const int before = int(second.log().size());
        ASSERT_TRUE(run.start({}));
        ASSERT_GE(second.waitForLog("< AT+VLS=0", 20000, before), 0)
            << run.standardError().toStdString();
        second.order("ring 4 2000 5553333");
        ASSERT_TRUE(
            run.waitFor([&] { return run.journal().contains("Line1Start Recording"); }, 20000))
            << run.journal().join("\n").toStdString() << run.standardError().toStdString();
        SpinUntil([] { return false; }, 6000);
        second.order("hangup loop");
        ASSERT_GE(second.waitForLog("on-hook", 10000, before), 0);
        run.waitFor([&] { return run.recordings().size() >= 3; }, 10000);
        run.terminate();
        ASSERT_TRUE(run.waitForExit(20000));
        const QStringList journal = run.journal();
        EXPECT_EQ(count(journal, QStringLiteral("Line0Start Recording")), 2)
            << journal.join("\n").toStdString();
        // The same journal lines as a call on a simulated line.
        const qsizetype ring = journal.indexOf("Line0Ring...");
        ASSERT_GE(ring, 0) << journal.join("\n").toStdString();
        // The seventh entry is the next caller's ring, which shows that nothing else was
        // journalled between the two calls.
        EXPECT_EQ(journal.mid(ring, 7),
                  QStringList({"Line0Ring...", "CallerID:5551111",
                               "Greeting on line 0: Greeting.wav (for every caller)",
                               "Line0Start Recording", "Line0Calling 01", "#End of Recording",
                               "Line0Ring..."}))
            << journal.join("\n").toStdString();
        const QStringList recordings = run.recordings();
        ASSERT_EQ(recordings.size(), 3) << journal.join("\n").toStdString();
        // Each caller has exactly one file, and all three begin with A because the program
        // answered every call itself.
        for (const char* number : {"5551111", "5552222", "5553333"}) {
            const QStringList named = recordings.filter(QLatin1String(number));
            ASSERT_EQ(named.size(), 1) << number;
            EXPECT_TRUE(named[0].startsWith(u'A')) << named[0].toStdString();
        }
    }
}
