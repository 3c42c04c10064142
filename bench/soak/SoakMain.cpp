// Four simulated lines, a call on each every 30 seconds, for an hour of real
// time (or the minutes given): the assembled program as a user runs it, on the
// real clock. Every 10 seconds it notes resident memory, open file descriptors,
// threads, how late the pickup timers, the other timers and the one-shots ran,
// how late each returned capture buffer was taken for encoding, and whether any
// captured audio failed to reach the encoder. Writes soak.csv, summary.txt and,
// when gnuplot is installed, soak.png into the output folder.
//
//   parlowin_soak [--minutes 60] [--out soak-results] [--test-time] [--web PORT]
#include "base/MessageBox.h"
#include "bench/soak/SoakInTestTime.h"
#include "bench/soak/SoakScenario.h"
#include "tests/support/CalibratedSettings.h"
#include "tests/support/HomeFiles.h"
#include "tests/support/WatchedProgram.h"
#include "web/WebPassword.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int kSampleMs = 10000;
constexpr double kLatenessLimitMs = 20;
constexpr qint64 kMemoryFlatKb = 2048;
constexpr int kFlatFromMinute = 5;

struct ProcessFigures {
    qint64 rssKb = 0;
    int threads = 0;
    int fds = 0;
};

ProcessFigures ReadProcessFigures()
{
    ProcessFigures f;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                f.rssKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            else if (line.startsWith("Threads:"))
                f.threads = line.mid(8).trimmed().toInt();
        }
    }
    f.fds = int(QDir(QStringLiteral("/proc/self/fd"))
                    .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                    .size());
    return f;
}

QString Fixed(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int minutes = 60;
    QString out = QStringLiteral("soak-results");
    bool testTime = false;
    int webPort = 0; // --web PORT: the web pages on 127.0.0.1, password "soak"
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--test-time")
            testTime = true;
        else if (args[i] == u"--minutes" && i + 1 < args.size())
            minutes = std::max(1, args[++i].toInt());
        else if (args[i] == u"--out" && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == u"--web" && i + 1 < args.size())
            webPort = args[++i].toInt();
        else {
            std::fprintf(stderr, "usage: parlowin_soak [--minutes N] [--out FOLDER] [--test-time] "
                                 "[--web PORT]\n");
            return 2;
        }
    }
    if (testTime)
        return SoakInTestTime(minutes, out);
    QDir().mkpath(out);
    SetMessagePresenter([](const MessageRequest& r) { WriteMessageToStderr(r); });

    WatchedProgram run;
    const TempHome& home = run.home;
    QByteArray settings = CalibratedSettings(home, kSoakLines);
    // The web pages served while the lines record, for a client that loads them
    // (scripts/web-load.sh) to show whether the lines' timers stay on time.
    if (webPort > 0)
        settings += "[Web]\nEnabled=1\nAddress=127.0.0.1\nPort=" + QByteArray::number(webPort) +
                    "\nPasswordHash=" + HashWebPassword(QStringLiteral("soak")).toLatin1() + "\n";
    int calls = 0;
    if (const QString why = run.start(settings, SoakScenario(minutes, calls)); !why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    WatchedClock& clock = run.clock;
    HandOverTap& tap = *run.tap;
    TimedEncoder& timed = *run.encoder;
    std::printf("soak: %d lines, %d calls over %d minutes; figures in %s\n", kSoakLines, calls,
                minutes, qPrintable(QDir(out).absolutePath()));
    std::fflush(stdout);

    QFile csvFile(out + QStringLiteral("/soak.csv"));
    if (!csvFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(csvFile.fileName()));
        return 2;
    }
    QTextStream csv(&csvFile);
    csv << "minute,rss_kb,fds,threads,pickup_late_max_ms,timer_late_max_ms,"
           "oneshot_late_max_ms,handover_max_ms,to_encoder_max_ms,bytes_captured,"
           "bytes_encoded,recordings\n";
    const qint64 startMs = clock.nowMs();
    struct Row {
        double minute;
        ProcessFigures p;
    };
    std::vector<Row> rows;
    // The last row is taken after shutdown: it goes into the CSV, not into the
    // flatness figures, since the lines and their devices are closed by then.
    bool running = true;
    auto sample = [&] {
        const ProcessFigures p = ReadProcessFigures();
        const double minute = double(clock.nowMs() - startMs) / 60000.0;
        if (running)
            rows.push_back({minute, p});
        const int recordings = int(Recordings(home).size());
        csv << Fixed(minute) << ',' << p.rssKb << ',' << p.fds << ',' << p.threads << ','
            << Fixed(clock.pickup.worstMs) << ',' << Fixed(clock.otherTimers.worstMs) << ','
            << Fixed(clock.oneShots.worstMs) << ',' << Fixed(tap.handOver.worstMs) << ','
            << Fixed(timed.toEncoder.worstMs) << ',' << tap.bytesReturned << ','
            << timed.bytesConverted << ',' << recordings << '\n';
        csv.flush();
        clock.pickup.clear();
        clock.otherTimers.clear();
        clock.oneShots.clear();
        tap.handOver.clear();
        timed.toEncoder.clear();
    };
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, sample);
    sampler.start(kSampleMs);
    sample();
    run.runUntilEnded(std::numeric_limits<int>::max());
    running = false;
    sample();

    // The figures over the whole run.
    const QStringList recordings = Recordings(home);
    const int decoded = run.decodedRecordings();
    // A line's capture file stays until its next call; what must not stay is a
    // capture still marked as unwritten (its name beside it) or one moved aside.
    QStringList leftovers =
        QDir(home.data() + QStringLiteral("/tmp")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    leftovers.removeIf([](const QString& f) { return f.size() == 5 && f.startsWith(u"qvrt"); });
    qint64 rssMin = 0, rssMax = 0;
    int fdsMin = 0, fdsMax = 0, thrMin = 0, thrMax = 0;
    bool first = true;
    for (const Row& r : rows) {
        if (r.minute < kFlatFromMinute && minutes > kFlatFromMinute)
            continue;
        if (first) {
            rssMin = rssMax = r.p.rssKb;
            fdsMin = fdsMax = r.p.fds;
            thrMin = thrMax = r.p.threads;
            first = false;
        }
        rssMin = std::min(rssMin, r.p.rssKb);
        rssMax = std::max(rssMax, r.p.rssKb);
        fdsMin = std::min(fdsMin, r.p.fds);
        fdsMax = std::max(fdsMax, r.p.fds);
        thrMin = std::min(thrMin, r.p.threads);
        thrMax = std::max(thrMax, r.p.threads);
    }
    const qint64 lost = run.lostBytes();
    const bool pass = lost == 0 && tap.handOverRun.worstMs <= kLatenessLimitMs &&
                      clock.pickupRun.worstMs <= kLatenessLimitMs &&
                      rssMax - rssMin <= kMemoryFlatKb && fdsMin == fdsMax && thrMin == thrMax &&
                      recordings.size() == calls && decoded == calls && leftovers.isEmpty();
    auto mean = [](const WatchedClock::Lateness& l) {
        return l.ticks ? l.sumMs / double(l.ticks) : 0.0;
    };
    QString summary;
    QTextStream s(&summary);
    s << "minutes " << minutes << ", lines " << kSoakLines << ", calls " << calls << "\n"
      << "recordings " << recordings.size() << ", decoded by FFmpeg " << decoded
      << ", capture files left " << leftovers.size() << " " << leftovers.join(u' ') << "\n"
      << "captured bytes " << tap.bytesReturned << ", encoded bytes " << timed.bytesConverted
      << ", lost bytes " << lost << "\n"
      << "hand-over lateness: worst " << Fixed(tap.handOverRun.worstMs) << " ms, mean "
      << Fixed(mean(tap.handOverRun)) << " ms over " << tap.handOverRun.ticks << " buffers\n"
      << "buffer to encoder: worst " << Fixed(timed.toEncoderRun.worstMs) << " ms, mean "
      << Fixed(mean(timed.toEncoderRun)) << " ms over " << timed.toEncoderRun.ticks << " buffers\n"
      << "pickup timer lateness: worst " << Fixed(clock.pickupRun.worstMs) << " ms, mean "
      << Fixed(mean(clock.pickupRun)) << " ms over " << clock.pickupRun.ticks << " ticks\n"
      << "other timers lateness: worst " << Fixed(clock.otherTimersRun.worstMs) << " ms, mean "
      << Fixed(mean(clock.otherTimersRun)) << " ms over " << clock.otherTimersRun.ticks
      << " ticks\n"
      << "one-shot lateness: worst " << Fixed(clock.oneShotsRun.worstMs) << " ms, mean "
      << Fixed(mean(clock.oneShotsRun)) << " ms over " << clock.oneShotsRun.ticks << "\n"
      << "resident memory from minute " << kFlatFromMinute << ": " << rssMin << ".." << rssMax
      << " kB (range " << rssMax - rssMin << " kB)\n"
      << "file descriptors " << fdsMin << ".." << fdsMax << ", threads " << thrMin << ".." << thrMax
      << "\n"
      << (pass ? "PASS" : "FAIL") << "\n";
    s.flush();
    QFile summaryFile(out + QStringLiteral("/summary.txt"));
    if (summaryFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        summaryFile.write(summary.toUtf8());
    std::printf("%s", qPrintable(summary));
    csvFile.close();

    const QString plot = QStringLiteral(PARLOWIN_SOURCE_DIR "/bench/soak/soak.gp");
    QProcess gnuplot;
    gnuplot.setWorkingDirectory(out);
    gnuplot.start(QStringLiteral("gnuplot"), {plot});
    if (!gnuplot.waitForFinished(60000) || gnuplot.exitCode() != 0)
        std::printf("no plot (gnuplot missing or failed): %s\n",
                    gnuplot.readAllStandardError().constData());
    else
        std::printf("plot: %s/soak.png\n", qPrintable(QDir(out).absolutePath()));
    return pass ? 0 : 1;
}
