// A message on its way to the person away from the desk: the processor time of
// turning one minute of recorded message into the MP3 that is mailed, and the
// time from the end of a message (the caller hanging up) until its mail has
// left, through the assembled program and a real mail server on 127.0.0.1.
#include "audio/PhoneAudio.h"
#include "dialer/PhoneBook.h"
#include "tests/support/CalibratedSettings.h"
#include "tests/support/CpuSeconds.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/ProcessApplication.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SmtpTestServer.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TrueSpeechFile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_TranscodeOneMinute(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::vector<std::int16_t> minute = LoopedDemoSpeech(60);
    if (minute.empty()) {
        state.SkipWithError("no demo speech");
        return;
    }
    const QString recording = dir.filePath("A2026-12-16~14-03-05~5551234.wav");
    WriteTrueSpeechRecording(recording, minute);
    double cpu = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const double before = CpuSeconds();
        const auto mp3 = TranscodeToPhoneAudio(recording);
        cpu += CpuSeconds() - before;
        if (!mp3)
            state.SkipWithError(mp3.error().toStdString().c_str());
        else
            bytes = mp3.value().bytes.size();
    }
    state.counters["cpu_ms_per_minute"] = 1000 * cpu / double(state.iterations());
    state.counters["mp3_kb_per_minute"] = double(bytes) / 1024;
}
BENCHMARK(BM_TranscodeOneMinute)->Iterations(5)->Unit(benchmark::kMillisecond);

// The demonstration's message on a simulated line, on the fake clock: how long
// after the hang-up (in the program's time) the recording is written, and how
// long after that (in real time) the server has the mail.
void BM_MessageEndToMailSent(benchmark::State& state)
{
    ProcessApplication();
    SmtpTestServer server;
    if (!server.running()) {
        state.SkipWithError("no mail server (python3-aiosmtpd)");
        return;
    }
    double writtenAfterHangUpMs = 0;
    double mailedAfterWrittenMs = 0;
    std::size_t expected = 0;
    for (auto _ : state) {
        ProgramFixture f;
        QByteArray ini = CalibratedSettings(f.home, 1, 4);
        ini +=
            "[Mail]\nServer=" + server.url().toUtf8() + "\nFrom=p@example.org\nTo=me@example.org\n";
        WriteAll(f.home.settingsFile(), ini);
        QFile::copy(DemoFile("Greeting.wav"), f.home.data() + "/Greeting.wav");
        // The demonstration's message alone: the caller hangs up 64 s in.
        const QString script =
            f.writeScenario("message.scn", "device 0 name=\"Simulated voice line 0\" modes=12\n"
                                           "1000 0 ring count=10 interval=2000\n"
                                           "1500 0 callerid number=5550188\n"
                                           "15500 0 audio file=message.wav\n"
                                           "25000 0 hangup\n");
        if (!f.start(script)) {
            state.SkipWithError("the program did not start");
            return;
        }
        qint64 hangUpMs = -1;
        qint64 writtenMs = -1;
        QElapsedTimer sinceWritten;
        QObject::connect(&f.program->recording->lists, &RecordLists::recordingAdded,
                         [&](const QString&, int) {
                             writtenMs = f.clock.nowMs();
                             sinceWritten.start();
                         });
        QObject::connect(&f.program->journal, &StatusJournal::lineAdded, [&](const QString& line) {
            if (hangUpMs < 0 && line.startsWith("Line0Disconnected"))
                hangUpMs = f.clock.nowMs();
        });
        const qint64 start = f.clock.nowMs();
        while (writtenMs < 0 && f.clock.nowMs() - start < 60000)
            f.clock.advance(10);
        ++expected;
        if (writtenMs < 0 || !server.waitForMails(expected, 30000)) {
            state.SkipWithError("no mail");
            return;
        }
        mailedAfterWrittenMs += double(sinceWritten.nsecsElapsed()) / 1e6;
        writtenAfterHangUpMs += double(writtenMs - hangUpMs);
    }
    state.counters["written_after_hangup_ms"] = writtenAfterHangUpMs / double(state.iterations());
    state.counters["mailed_after_written_ms"] = mailedAfterWrittenMs / double(state.iterations());
}
BENCHMARK(BM_MessageEndToMailSent)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
