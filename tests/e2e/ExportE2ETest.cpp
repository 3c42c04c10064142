// `parlowin --export` as a script runs it: a range of days archived as MP3s
// that FFmpeg decodes, with a CSV read back, the recordings removed when asked
// and their entries gone from the lists; and wrong arguments refused with a
// reason and exit status 2 before anything is touched.
#include "audio/AudioFileDecoder.h"
#include "records/Catalogue.h"
#include "tests/support/CalibratedSettings.h"
#include "tests/support/TempHome.h"
#include "tests/support/TrueSpeechFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Starts the executable as a child process with --export and judges it by exit status, both output
// streams and the files it leaves. Export returns all three results in one Exported. It passes no
// home itself, so the child inherits this process's environment and each test creates its TempHome
// first. The second test exports the same range twice, first as a copy and then with --remove, so
// its later checks build on what the first run left in place.
struct Exported {
    int status = -1;
    QString out;
    QString err;
};

// The status stays -1 when the process does not start within 5 s, does not finish within 60 s or
// crashes, so it can never match an expected 0, 1 or 2. After a timeout both texts stay empty too.
Exported Export(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(PARLOWIN_EXE), QStringList{QStringLiteral("--export")} + args);
    Exported e;
    if (!p.waitForStarted(5000) || !p.waitForFinished(60000))
        return e;
    // An exit code means something only after a normal exit.
    e.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.out = QString::fromUtf8(p.readAllStandardOutput());
    e.err = QString::fromUtf8(p.readAllStandardError());
    return e;
}

// A 300 Hz sine at 8000 samples a second: 4.2 s give 33600 samples. The peak of 6000 stays well
// inside 16 bits.
std::vector<std::int16_t> Tone(double seconds)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * 8000));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 300 * double(i) / 8000));
    return s;
}

} // namespace

// Status 2 goes with arguments that are refused, status 1 with well-formed arguments whose export
// cannot be carried out.
TEST(ExportE2E, WrongArgumentsAreRefusedWithTheirReasonAndStatus2)
{
    TempHome home;
    const QString target = home.root() + "/archive";
    struct Case {
        QStringList args;
        int status;
        const char* said;
    };
    // The home has no catalogue in any case. The last two differ only in the target, so the one
    // under /proc must be reported as a folder that cannot be made.
    const std::vector<Case> cases{
        {{}, 2, "0 arguments given, 3 wanted"},
        {{"2026-03-01", "2026-03-31"}, 2, "2 arguments given, 3 wanted"},
        {{"2026-03-01", "2026-03-31", target, "more"}, 2, "4 arguments given"},
        {{"2026-13-01", "2026-03-31", target}, 2, "not a day written yyyy-mm-dd: \"2026-13-01\""},
        {{"1.3.2026", "2026-03-31", target}, 2, "not a day written yyyy-mm-dd"},
        {{"2026-03-31", "2026-03-01", target}, 2, "comes after the last day"},
        {{"2026-03-01", "2026-03-31", "/proc/no-archive-here"}, 1, "cannot be made"},
        {{"2026-03-01", "2026-03-31", target}, 1, "no catalogue of recordings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Exported e = Export(c.args);
        EXPECT_EQ(e.status, c.status);
        EXPECT_TRUE(e.err.contains(QString::fromUtf8(c.said))) << e.err.toStdString();
        // The usage line is wanted only where the arguments themselves were wrong.
        if (c.status == 2) {
            EXPECT_TRUE(e.err.contains("usage: parlowin --export FROM TO FOLDER"));
        }
        // Reasons belong on standard error; a script reading standard output gets nothing.
        EXPECT_TRUE(e.out.isEmpty());
    }
    // Looking for a missing catalogue must not create an empty one.
    EXPECT_FALSE(QFileInfo::exists(home.data() + "/Parlowin.sqlite")) << "nothing made";
}

// Four recordings stand in the folder and the catalogue; those at index 1 and 2 fall in March and
// are the ones every later check expects to be exported.
TEST(ExportE2E, ARangeBecomesMp3sAndACsvAndIsRemovedFromTheFolderAndListsWhenAsked)
{
    TempHome home;
    QDir().mkpath(QFileInfo(home.settingsFile()).path());
    const QString folder = home.data() + "/waveFiles/";
    QDir().mkpath(folder);
    struct Made {
        QString kind;
        QDateTime start;
        double seconds;
        QString number;
    };
    // The outer two lie just outside the range: 23:00 on the day before it, and 00:00 on 1 April,
    // the first moment after its last day.
    const std::vector<Made> made{
        {"M", QDateTime(QDate(2026, 2, 28), QTime(23, 0)), 2, "5550100"},
        {"A", QDateTime(QDate(2026, 3, 1), QTime(8, 30)), 4.2, "5550188"},
        {"O", QDateTime(QDate(2026, 3, 9), QTime(17, 5)), 12.5, "5550123"},
        {"M", QDateTime(QDate(2026, 4, 1), QTime(0, 0)), 1, "5550200"},
    };
    QStringList names;
    {
        // The inner scope closes the catalogue before the child process opens the same database.
        Catalogue c;
        ASSERT_TRUE(c.open(home.data() + "/Parlowin.sqlite"));
        for (const Made& m : made) {
            CallRow r;
            r.kind = m.kind;
            r.line = 0;
            r.started = m.start;
            r.number = m.number;
            // The comma in this name makes the CSV writer quote the field.
            r.bookName = m.kind == "A" ? QStringLiteral("Jones, Tom") : QString();
            r.file = m.kind + m.start.toString("yyyy-MM-dd~HH-mm-ss") + u'~' + m.number + ".wav";
            r.folder = folder;
            r.recording = "written";
            r.seconds = m.seconds;
            WriteTrueSpeechRecording(folder + r.file, Tone(m.seconds));
            ASSERT_TRUE(c.addCall(r));
            names << r.file;
        }
    }
    WriteAll(home.settingsFile(), CalibratedSettings(home, 1) + "[Data]\n0=" + names[0].toUtf8() +
                                      "\n1=" + names[2].toUtf8() +
                                      "\n[DataUnread]\n0=" + names[1].toUtf8() + "\n");

    const QString target = home.root() + "/archive/march";
    const Exported copied = Export({"2026-03-01", "2026-03-31", target});
    ASSERT_EQ(copied.status, 0) << copied.err.toStdString();
    EXPECT_TRUE(copied.out.contains("2 recordings written")) << copied.out.toStdString();
    const QStringList mp3s = QDir(target).entryList({"*.mp3"}, QDir::Files, QDir::Name);
    // Sorting by name puts "A..." before "O...", so mp3s[0] belongs to made[1] and mp3s[1] to
    // made[2].
    ASSERT_EQ(mp3s, (QStringList{QString(names[1]).replace(".wav", ".mp3"),
                                 QString(names[2]).replace(".wav", ".mp3")}));
    for (int i = 0; i < 2; ++i) {
        const auto pcm = DecodeToPcm8kMono(target + "/" + mp3s[i]);
        ASSERT_TRUE(pcm) << pcm.error().toStdString();
        const double seconds = double(pcm.value().size()) / 8000;
        // MP3 holds whole frames, so the decoded length may differ a little from the original;
        // 0.15 s is 1200 samples.
        EXPECT_NEAR(seconds, made[static_cast<std::size_t>(i) + 1].seconds, 0.15);
    }
    const QString csv =
        QString::fromUtf8(ReadAll(target + "/recordings 2026-03-01 2026-03-31.csv"));
    EXPECT_EQ(csv, "time,kind,line,number,name,length,heard,answered by,file\r\n"
                   "2026-03-01 08:30:00,A,0,5550188,\"Jones, Tom\",4.2,,," +
                       mp3s[0] + "\r\n2026-03-09 17:05:00,O,0,5550123,,12.5,,," + mp3s[1] + "\r\n");
    for (const QString& name : names)
        EXPECT_TRUE(QFile::exists(folder + name)) << "a copy removes nothing";

    // The target already holds the files of the copy, and the second export must still succeed.
    const Exported moved = Export({"2026-03-01", "2026-03-31", target, "--remove"});
    ASSERT_EQ(moved.status, 0) << moved.err.toStdString();
    EXPECT_TRUE(moved.out.contains("2 recordings removed")) << moved.out.toStdString();
    EXPECT_TRUE(QFile::exists(folder + names[0]));
    EXPECT_FALSE(QFile::exists(folder + names[1]));
    EXPECT_FALSE(QFile::exists(folder + names[2]));
    EXPECT_TRUE(QFile::exists(folder + names[3]));
    const QString settings = QString::fromUtf8(ReadAll(home.settingsFile()));
    EXPECT_TRUE(settings.contains(names[0]));
    EXPECT_FALSE(settings.contains(names[1])) << "gone from the unheard list";
    EXPECT_FALSE(settings.contains(names[2])) << "gone from the recent list";
    Catalogue c;
    ASSERT_TRUE(c.open(home.data() + "/Parlowin.sqlite"));
    for (int i = 0; i < 4; ++i) {
        // The row outlives its file: a removed recording stays in the catalogue, marked "archive",
        // while the two outside the range keep an empty mark.
        const std::optional<CallRow> row = c.findFile(names[i]).value();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->deletedBy, i == 1 || i == 2 ? "archive" : "") << names[i].toStdString();
    }
}
