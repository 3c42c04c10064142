/*
 * Drives the program through a generated scenario of calls on the fixture's clock, writing one
 * memory sample to a CSV file per clock step. Samples from the first minutes are written but not
 * judged. The run passes when heap use stays within a fixed band and there are as many recordings
 * as calls. The exit code is 0 for pass, 1 for fail and 2 when the run could not be set up.
 */
#include "bench/soak/SoakInTestTime.h"

#include "bench/soak/SoakScenario.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

constexpr qint64 kSampleMs = 10000;
// Widest spread allowed between the lowest and highest heap sample: 40000 to 42048 kB passes,
// 42049 does not.
constexpr qint64 kMemoryFlatKb = 2048;
constexpr double kFlatFromMinute = 5;

qint64 ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // From "VmRSS:   51200 kB", mid(6) drops the label and the first word of the trimmed rest
    // gives 51200.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Small blocks in use and the large ones the allocator maps on their own: a
// growing buffer past the map threshold is heap as much as the rest.
qint64 HeapInUseKb()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd) / 1024;
}

} // namespace

int SoakInTestTime(int minutes, const QString& out)
{
    QDir().mkpath(out);
    QFile csvFile(out + QStringLiteral("/memory.csv"));
    if (!csvFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(csvFile.fileName()));
        return 2;
    }
    QTextStream csv(&csvFile);
    csv << "minute,rss_kb,heap_in_use_kb,recordings\n";

    ProgramFixture f;
    f.writeCalibratedSettings(kSoakLines);
    int calls = 0;
    const QString scenario =
        f.writeScenario(QStringLiteral("soak.scn"), SoakScenario(minutes, calls));
    QDir().mkpath(f.home.data());
    QFile::copy(DemoFile("Greeting.wav"), f.home.data() + QStringLiteral("/Greeting.wav"));
    if (!f.start(scenario)) {
        std::fprintf(stderr, "the program did not start: %s\n", qPrintable(f.scenarioError));
        return 2;
    }
    std::printf("soak in test time: %d lines, %d calls over %d minutes\n", kSoakLines, calls,
                minutes);
    std::fflush(stdout);

    qint64 heapMin = 0, heapMax = 0, rssMin = 0, rssMax = 0;
    bool first = true;
    // One minute past the scenario's length, the loop ends even if the program has not quit: 60
    // minutes give 3660000 ms.
    const qint64 limitMs = qint64(minutes + 1) * 60000;
    while (!f.frontEnd->ended() && f.clock.nowMs() < limitMs) {
        f.clock.advance(kSampleMs);
        const double minute = double(f.clock.nowMs()) / 60000.0;
        const qint64 rss = ResidentKb();
        const qint64 heap = HeapInUseKb();
        csv << QString::number(minute, 'f', 2) << ',' << rss << ',' << heap << ','
            << f.recordings().size() << '\n';
        if (minute < kFlatFromMinute || f.frontEnd->ended())
            continue;
        // The first judged sample sets both ends of each range; starting from zero would leave the
        // minimum at 0.
        if (first) {
            heapMin = heapMax = heap;
            rssMin = rssMax = rss;
            first = false;
        }
        heapMin = std::min(heapMin, heap);
        heapMax = std::max(heapMax, heap);
        rssMin = std::min(rssMin, rss);
        rssMax = std::max(rssMax, rss);
    }
    csv.flush();
    const int recordings = int(f.recordings().size());
    f.stop();
    // Resident memory is printed for the reader but does not decide the result.
    const bool pass = heapMax - heapMin <= kMemoryFlatKb && recordings == calls;
    std::printf("recordings %d of %d calls\n"
                "heap in use from minute %g: %lld..%lld kB (range %lld kB)\n"
                "resident memory from minute %g: %lld..%lld kB (range %lld kB)\n%s\n",
                recordings, calls, kFlatFromMinute, heapMin, heapMax, heapMax - heapMin,
                kFlatFromMinute, rssMin, rssMax, rssMax - rssMin, pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
