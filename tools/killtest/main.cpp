// Kills the real program with SIGKILL at random moments while four simulated
// lines carry overlapping calls, restarts it each time on the same data folder,
// and checks afterwards that no call was lost: every capture that was under way
// at a kill is a recording at the next start (or was too short to keep), every
// recording decodes with FFmpeg, the settings and both record lists parse, no
// recording is listed twice or written twice, no capture is left marked as
// unwritten, and the catalogue of calls has lost no call beyond the one in hand
// at each kill and names no file that is not there. Prints the seed and a table of moments and
// outcomes; exits 0 when every check holds.
//
//   parlowin-killtest [--kills 20] [--seed N] [--exe path/to/parlowin]
#include "audio/RecordingName.h"
#include "audio/RecordingWriter.h"
#include "base/SettingsStore.h"
#include "tests/support/CalibratedSettings.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RecordingAudio.h"
#include "tests/support/SimulatedDevices.h"
#include "tools/killtest/CatalogueCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>

namespace {

constexpr int kLines = 4;
constexpr int kScenarioMs = 52000;

// On each line a call picked up on an extension, then one answered with the
// greeting; the lines a little apart so that captures start, end and are
// written while others run.
QByteArray Scenario()
{
    const QByteArray speech = ScenarioDemoFile("caller-speech.wav");
    const QByteArray message = ScenarioDemoFile("message.wav");
    QByteArray s = SimulatedDevices(kLines);
    for (int n = 0; n < kLines; ++n) {
        const QByteArray line = " " + QByteArray::number(n) + " ";
        auto at = [&](qint64 ms) { return QByteArray::number(ms) + line; };
        const qint64 t0 = 800 + n * 2300;
        s += at(t0) + "audio file=" + speech + "\n";
        s += at(t0) + "ring count=10 interval=2000\n";
        s += at(t0 + 400) + "callerid number=55501" + QByteArray::number(n) + "0\n";
        s += at(t0 + 2900) + "pickup\n";
        s += at(t0 + 13000 + n * 900) + "hangup\n";
        const qint64 t1 = 19000 + n * 1700;
        s += at(t1) + "ring count=10 interval=2000\n";
        s += at(t1 + 400) + "callerid number=55502" + QByteArray::number(n) + "0\n";
        s += at(t1 + 14500) + "audio file=" + message + "\n";
        s += at(t1 + 23000 + n * 600) + "hangup\n";
    }
    s += QByteArray::number(kScenarioMs) + " quit\n";
    return s;
}

// A capture under way when the program died: its mark and how much it held.
struct UnderWay {
    QString name;
    qint64 bytes = 0;
};

std::vector<UnderWay> CapturesUnderWay(const TempHome& home)
{
    std::vector<UnderWay> found;
    const QDir tmp(home.data() + QStringLiteral("/tmp"));
    for (const QString& mark : tmp.entryList({QStringLiteral("qvrt*.name")}, QDir::Files)) {
        UnderWay c;
        c.name = QString::fromUtf8(ReadAll(tmp.filePath(mark))).trimmed();
        c.bytes = QFileInfo(tmp.filePath(mark.chopped(5))).size();
        found.push_back(c);
    }
    return found;
}

bool KeptWhenRecovered(const UnderWay& c)
{
    return kRecordingHeaderBytes + c.bytes - c.bytes % 32 >= kMinRecordingFileBytes;
}

QString Phase(qint64 ms)
{
    if (ms < 800)
        return QStringLiteral("start-up");
    if (ms < 19000)
        return QStringLiteral("first calls");
    if (ms < 28000)
        return QStringLiteral("hand-over of calls");
    if (ms < kScenarioMs)
        return QStringLiteral("answered calls");
    return QStringLiteral("shutdown");
}

} // namespace

int main(int argc, char** argv)
{
    TestApplication app;
    int kills = 20;
    std::uint64_t seed = static_cast<std::uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count() % 1000000007);
    QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/parlowin");
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--kills")
            kills = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--seed")
            seed = args[i + 1].toULongLong();
        else if (args[i] == u"--exe")
            exe = args[i + 1];
    }
    std::printf("seed %llu, %d kills\n", static_cast<unsigned long long>(seed), kills);
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<qint64> moment(100, kScenarioMs + 1500);

    TempHome home;
    QDir().mkpath(QFileInfo(home.settingsFile()).path());
    QDir().mkpath(home.data());
    WriteAll(home.settingsFile(), CalibratedSettings(home, kLines));
    QFile::copy(DemoFile("Greeting.wav"), home.data() + QStringLiteral("/Greeting.wav"));
    const QString scenario = home.root() + QStringLiteral("/calls.scn");
    WriteAll(scenario, Scenario());
    const QString quiet = home.root() + QStringLiteral("/quiet.scn");
    WriteAll(quiet, Scenario().left(Scenario().indexOf("device 3")) +
                        "device 3 name=\"Simulated voice line 3\" modes=12\n3000 quit\n");

    QStringList failures;
    CatalogueCheck catalogue;
    std::vector<UnderWay> pending; // under way at the last kill, due at this start
    int expectedRecovered = 0;
    std::map<QString, bool> seenUnderWay; // name: too short to keep when last seen
    std::printf("%-4s %-9s %-20s %-9s %-10s %-12s %s\n", "kill", "at ms", "phase", "captures",
                "recovered", "recordings", "outcome");
    for (int k = 0; k <= kills; ++k) {
        const bool last = k == kills;
        ProgramRun run(home, exe);
        const QStringList before = Recordings(home);
        if (!run.start(last ? quiet : scenario)) {
            failures << QStringLiteral("run %1 did not start").arg(k);
            break;
        }
        const qint64 at = last ? 0 : moment(random);
        QString outcome;
        if (last) {
            // A quiet start that recovers what the last kill left, then Exit.
            if (!run.waitForExit(30000) || run.exitCode() != 0)
                failures << QStringLiteral("the last start did not end by Exit: %1")
                                .arg(QString::fromUtf8(run.standardError()));
        } else {
            (void)run.waitFor([&] { return run.elapsedMs() >= at; }, int(at) + 10000);
            if (!run.running())
                outcome = QStringLiteral("ended before the kill; ");
            run.killHard();
        }
        // What this start did with the captures the last kill left.
        int recoveredHere = 0;
        const std::vector<UnderWay> stillMarked = CapturesUnderWay(home);
        for (const UnderWay& c : pending) {
            // Killed before its start-up recovered anything: still due, at the next start.
            if (std::any_of(stillMarked.begin(), stillMarked.end(),
                            [&](const UnderWay& m) { return m.name == c.name; }))
                continue;
            const bool kept = KeptWhenRecovered(c);
            const bool isRecording = QFileInfo::exists(RecordingFolder(home) + u'/' + c.name);
            if (kept && !isRecording)
                failures << QStringLiteral("kill %1: capture %2 (%3 bytes) was not recovered")
                                .arg(k)
                                .arg(c.name)
                                .arg(c.bytes);
            if (kept && isRecording && !before.contains(c.name))
                ++recoveredHere;
            if (!kept && isRecording && !before.contains(c.name))
                ++recoveredHere;
            seenUnderWay[c.name] = !kept;
        }
        expectedRecovered += recoveredHere;
        const std::vector<UnderWay> underWay = CapturesUnderWay(home);
        if (!last) {
            QStringList names;
            for (const UnderWay& c : underWay)
                names << c.name + u'(' + QString::number(c.bytes) + u')';
            outcome += names.isEmpty() ? QStringLiteral("-") : names.join(u' ');
            std::printf("%-4d %-9lld %-20s %-9zu %-10d %-12lld %s\n", k + 1,
                        static_cast<long long>(at), qPrintable(Phase(at)), underWay.size(),
                        recoveredHere, static_cast<long long>(Recordings(home).size()),
                        qPrintable(outcome));
        } else {
            std::printf("%-4s %-9s %-20s %-9zu %-10d %-12lld %s\n", "end", "-", "quiet start",
                        underWay.size(), recoveredHere,
                        static_cast<long long>(Recordings(home).size()), "-");
        }
        std::fflush(stdout);
        pending = underWay;
        catalogue.afterRun(home, k + 1, last, failures);
    }

    // Afterwards: every recording decodes, no two are the same recording, the
    // lists parse and name each recording once, nothing is left marked unwritten.
    const QStringList recordings = Recordings(home);
    // A recording written twice is the same call under a copy name: same kind,
    // start and number, same sound. (Calls of the scenario sound alike, so
    // only recordings of one call are compared.)
    std::map<QString, QSet<QByteArray>> callSounds;
    for (const QString& name : recordings) {
        const QString path = RecordingFolder(home) + u'/' + name;
        std::vector<std::int16_t> pcm;
        QString why;
        if (!DecodeRecordingWithFfmpeg(path, pcm, &why) || pcm.empty())
            failures << QStringLiteral("%1 does not decode: %2").arg(name, why);
        const RecordingNameParts parts = ParseRecordingName(name);
        if (!parts.valid) {
            failures << QStringLiteral("%1 is no recording name").arg(name);
            continue;
        }
        const QString call = parts.kind + parts.start.toString(Qt::ISODate) + u'~' + parts.number;
        const QByteArray hash = QCryptographicHash::hash(ReadAll(path).mid(kRecordingHeaderBytes),
                                                         QCryptographicHash::Sha1);
        if (callSounds[call].contains(hash))
            failures << QStringLiteral("%1 is a second copy of another recording").arg(name);
        callSounds[call].insert(hash);
    }
    const SettingsFileContent ini = ParseSettingsFile(ReadAll(home.settingsFile()));
    if (!ini.skippedLines.empty() || !ini.anyRead)
        failures << QStringLiteral("the settings file has lines that do not parse");
    SettingsStore settings(home.settingsFile(), home.data() + QStringLiteral("/settings.txt"));
    QStringList listed;
    for (const char* section : {"Data", "DataUnread"}) {
        for (int key = 0; key < 50; ++key) {
            const QString v =
                settings.ReadSetting(QLatin1String(section), QString::number(key), QString());
            if (v.isEmpty())
                continue;
            if (listed.contains(v))
                failures << QStringLiteral("%1 is listed twice").arg(v);
            if (!recordings.contains(v))
                failures << QStringLiteral("%1 is listed but no recording").arg(v);
            listed << v;
        }
    }
    const QDir tmp(home.data() + QStringLiteral("/tmp"));
    for (const QString& f : tmp.entryList(QDir::Files | QDir::Hidden)) {
        if (f.size() != 5 || !f.startsWith(QStringLiteral("qvrt")))
            failures << QStringLiteral("left behind in the capture folder: %1").arg(f);
    }
    for (const QString& f : FilesEndingWith(home, QStringLiteral(".tmp")))
        failures << QStringLiteral("left behind: %1").arg(QFileInfo(f).fileName());
    // Every capture that started was journaled; each is a recording or was too short.
    const QStringList journal = JournalLines(home);
    const qsizetype started =
        journal.filter(QRegularExpression(QStringLiteral("^Line\\dStart Recording$"))).size();

    std::printf("\n%lld recordings, %lld listed, %lld captures started, %d recovered at a "
                "start\n",
                static_cast<long long>(recordings.size()), static_cast<long long>(listed.size()),
                static_cast<long long>(started), expectedRecovered);
    qsizetype droppedShort = 0;
    for (const auto& [name, tooShort] : seenUnderWay)
        droppedShort += tooShort && !recordings.contains(name) ? 1 : 0;
    if (started != recordings.size() + droppedShort)
        failures << QStringLiteral("%1 captures started, %2 recordings and %3 too short to keep")
                        .arg(started)
                        .arg(recordings.size())
                        .arg(droppedShort);
    std::printf("%d catalogue rows, %d offered calls without a row\n", catalogue.rows(),
                catalogue.missingRows());
    for (const QString& f : failures)
        std::printf("FAIL %s\n", qPrintable(f));
    std::printf("%s (seed %llu)\n", failures.isEmpty() ? "PASS" : "FAIL",
                static_cast<unsigned long long>(seed));
    return failures.isEmpty() ? 0 : 1;
}
