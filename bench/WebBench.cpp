// The web pages while four lines record on the real clock: how many list pages
// a second one phone gets (on one kept connection, and with a new TLS
// connection for each); how long until the first byte of a 3-minute
// recording's audio arrives when it is asked for at once (while it is
// transcoded), when it is played from its page a second after the page opened,
// and once kept; and how late the lines' capture hand-over and timers ran
// meanwhile (the lines are busy recording, so no pickup timer runs).
#include "tests/support/CalibratedSettings.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProcessApplication.h"
#include "tests/support/SimulatedDevices.h"
#include "tests/support/TrueSpeechFile.h"
#include "tests/support/WatchedProgram.h"
#include "tests/support/WebClient.h"
#include "web/RecordingIds.h"
#include "web/WebPassword.h"

#include <QDir>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

constexpr int kLines = 4;
constexpr int kLongRecordings = 4;
constexpr int kReadingPageMs = 1000; // from opening a recording's page to pressing play
constexpr int kListRequests = 400;
constexpr int kListNewConnections = 100;

// A caller on each line, picked up on an extension and talking for two minutes.
QByteArray LongCalls()
{
    const QByteArray speech = ScenarioDemoFile("caller-speech.wav");
    QByteArray s = SimulatedDevices(kLines);
    for (int n = 0; n < kLines; ++n) {
        const QByteArray line = " " + QByteArray::number(n) + " ";
        auto at = [&](int ms) { return QByteArray::number(ms + n * 300) + line; };
        s += at(1000) + "ring count=10 interval=2000\n";
        s += at(1500) + "callerid number=55501" + QByteArray::number(10 + n) + "\n";
        s += at(1000) + "audio file=" + speech + "\n";
        s += at(6000) + "pickup\n";
        s += at(120000) + "hangup\n";
    }
    return s + "125000 quit\n";
}

QString LongRecordingName(int i)
{
    return QStringLiteral("A2026-12-1%1~08-00-00~555020%1.wav").arg(i);
}

void BM_WebPagesWhileFourLinesRecord(benchmark::State& state)
{
    ProcessApplication();
    const int port = FreeTcpPort();
    WatchedProgram run;
    // Messages of three minutes each in the lists, of speech.
    const std::vector<std::int16_t> threeMinutes = LoopedDemoSpeech(180);
    if (threeMinutes.empty() || port == 0) {
        state.SkipWithError("no demo speech or no free port");
        return;
    }
    QByteArray lists = "[DataUnread]\n";
    QDir().mkpath(run.home.data() + "/waveFiles");
    for (int i = 0; i < kLongRecordings; ++i) {
        WriteTrueSpeechRecording(run.home.data() + "/waveFiles/" + LongRecordingName(i),
                                 threeMinutes);
        lists += QByteArray::number(i) + '=' + LongRecordingName(i).toUtf8() + '\n';
    }
    const QByteArray settings =
        CalibratedSettings(run.home, kLines) +
        "[Web]\nEnabled=1\nAddress=127.0.0.1\nPort=" + QByteArray::number(port) +
        "\nPasswordHash=" + HashWebPassword(QStringLiteral("bench")).toLatin1() + "\n" + lists;
    if (const QString why = run.start(settings, LongCalls()); !why.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }

    double firstMs = 0, keptMs = 0, afterPageMs = 0, keptRps = 0, newRps = 0;
    bool ok = true;
    for (auto _ : state) {
        double measuredS = 0;
        RunBeside([&] {
            // Until every line records.
            std::this_thread::sleep_for(std::chrono::milliseconds(8000));
            WebClient phone(port);
            ok = phone.logIn("bench");
            run.clock.pickupRun.clear();
            run.clock.otherTimersRun.clear();
            run.tap->handOverRun.clear();
            QElapsedTimer all, t;
            all.start();
            t.start();
            for (int i = 0; i < kListRequests; ++i)
                ok = ok && phone.get("/").status == 200;
            keptRps = kListRequests * 1000.0 / double(std::max<qint64>(1, t.elapsed()));
            t.restart();
            for (int i = 0; i < kListNewConnections; ++i) {
                phone.closeConnection();
                ok = ok && phone.get("/").status == 200;
            }
            newRps = kListNewConnections * 1000.0 / double(std::max<qint64>(1, t.elapsed()));
            // Half of the recordings asked for at once, as a download does; the
            // others played from their page a moment after it opened.
            constexpr int kDirect = kLongRecordings / 2;
            for (int i = 0; i < kLongRecordings; ++i) {
                const QByteArray id = RecordingId(LongRecordingName(i));
                const QByteArray audio = "/audio/" + id + ".mp3";
                if (i >= kDirect) {
                    ok = ok && phone.get("/play/" + id).status == 200;
                    std::this_thread::sleep_for(std::chrono::milliseconds(kReadingPageMs));
                }
                const WebClient::Reply first = phone.get(audio, {"Range: bytes=0-65535"});
                const WebClient::Reply kept = phone.get(audio, {"Range: bytes=0-65535"});
                ok = ok && first.status == 206 && kept.status == 206;
                (i < kDirect ? firstMs : afterPageMs) += first.firstByteMs / kDirect;
                keptMs += kept.firstByteMs / kLongRecordings;
            }
            measuredS = double(all.nsecsElapsed()) / 1e9;
        });
        state.SetIterationTime(measuredS);
    }
    if (!ok)
        state.SkipWithError("a request was not answered as expected");
    state.counters["list_per_s_kept_connection"] = keptRps;
    state.counters["list_per_s_new_connection"] = newRps;
    state.counters["first_audio_byte_ms_transcoding"] = firstMs;
    state.counters["first_audio_byte_ms_kept"] = keptMs;
    state.counters["first_audio_byte_ms_play_after_1s_on_page"] = afterPageMs;
    state.counters["handover_worst_ms"] = run.tap->handOverRun.worstMs;
    state.counters["other_timers_worst_ms"] = run.clock.otherTimersRun.worstMs;
    state.counters["lines_recording"] = double(run.tap->returnedAtMs.size());
}

} // namespace

BENCHMARK(BM_WebPagesWhileFourLinesRecord)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
