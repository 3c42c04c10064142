// The archive of a range of days: its CSV as RFC 4180 writes it, the days it
// takes, and MP3s made by the program's own encoder and read back by FFmpeg,
// with nothing removed unless every copy checks out.
#include "records/RecordingArchive.h"
#include "audio/ArchiveCodec.h"
#include "audio/AudioFileDecoder.h"
#include "records/Catalogue.h"
#include "tests/support/TempHome.h"
#include "tests/support/TrueSpeechFile.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

using namespace recordingarchive;

namespace {

// RFC 4180 read back: records of fields, quotes undone.
std::vector<QStringList> ReadCsv(const QString& text)
{
    // A record is added when its CR LF is reached, so text after the last line end is not
    // returned. A writer that leaves out the final line end therefore loses its last row here and
    // fails the count.
    std::vector<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Two quotes inside a quoted field stand for one and have to be tested before the
            // closing quote. In "the ""boss""" with its outer quotes, the last three quotes read
            // as one quote of text and then the end of the field.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // Applies outside quotes alone; inside them a line break is part of the field. The
            // increment below skips the LF, which would otherwise start the next field.
            fields << field;
            field.clear();
            records.push_back(fields);
            fields.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

// A 440 Hz sine at 8000 samples a second, so 3.5 seconds give 28000 samples. The peak of 8000
// stays well within 16 bits.
std::vector<std::int16_t> Tone(double seconds)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * 8000));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
    return s;
}

// folder ends in a slash and target does not, so paths into target need one added. home comes
// first and is thus destroyed after the catalogue whose database lies in it.
struct ArchiveFixture {
    TempHome home;
    Catalogue catalogue;
    QString folder;
    QString target;

    ArchiveFixture()
    {
        folder = home.data() + "/waveFiles/";
        target = home.root() + "/archive";
        QDir().mkpath(folder);
        QDir().mkpath(target);
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
        // be used in a constructor.
        EXPECT_TRUE(catalogue.open(home.data() + "/Parlowin.sqlite"));
    }
    // A TrueSpeech recording of `seconds` and its row.
    CallRow add(const QString& kind, const QDateTime& start, double seconds, const QString& number,
                const QString& name = {})
    {
        CallRow r;
        r.kind = kind;
        r.line = 1;
        r.started = start;
        r.number = number;
        r.callerName = name;
        // Gives names such as "A2026-03-01~00-00-00~5550188.wav". The row and the file on disk
        // must agree in name and length, because the archive reads the one to find the other.
        r.file = kind + start.toString("yyyy-MM-dd~HH-mm-ss") + u'~' + number + ".wav";
        r.folder = folder;
        r.recording = "written";
        r.seconds = seconds;
        WriteTrueSpeechRecording(folder + r.file, Tone(seconds));
        r.id = catalogue.addCall(r).value();
        return r;
    }
};

} // namespace

TEST(RecordingArchive, CsvFieldsAreQuotedOnlyWhereRfc4180AsksAndReadBackWhole)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"5550188", "5550188"},
        {"", ""},
        {"Smith, Alice", "\"Smith, Alice\""},
        {"the \"boss\"", "\"the \"\"boss\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"only\nfeed", "\"only\nfeed\""},
        {"王小明", "王小明"},
    };
    for (const auto& [text, field] : cases) {
        EXPECT_EQ(CsvField(text), field) << text.toStdString();
        // The added ",x" shows that the field ends where it should: a missing closing quote would
        // swallow the comma and leave no record at all.
        const std::vector<QStringList> back = ReadCsv(CsvField(text) + ",x\r\n");
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], (QStringList{text, "x"}));
    }
}

TEST(RecordingArchive, TheRangeIsTwoDaysInOrder)
{
    struct Case {
        const char* from;
        const char* to;
        bool ok;
    };
    // A single day is a range, while days in the wrong order are refused. 30 February has the
    // right form but is no date.
    const std::vector<Case> cases{
        {"2026-03-01", "2026-03-31", true},  {"2026-03-01", "2026-03-01", true},
        {"2026-03-31", "2026-03-01", false}, {"2026-02-30", "2026-03-01", false},
        {"01/03/2026", "2026-03-01", false}, {"2026-03-01", "", false},
        {"yesterday", "today", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to);
        const ResultOr<Range> range = ParseRange(c.from, c.to);
        EXPECT_EQ(range.ok(), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(range.error().isEmpty());
        }
    }
    EXPECT_EQ(CsvName(ParseRange("2026-03-01", "2026-03-31").value()),
              "recordings 2026-03-01 2026-03-31.csv");
    EXPECT_EQ(Mp3Name("A2026-03-14~12-00-00~5550188.wav"), "A2026-03-14~12-00-00~5550188.mp3");
}

TEST(RecordingArchive, WritesTheRangesMp3sAndCsvAndRemovesOnlyCheckedCopies)
{
    ArchiveFixture f;
    const QDateTime march(QDate(2026, 3, 1), QTime(0, 0));
    // One second before the range, its first second, its last second and one second after it: 28
    // February 23:59:59 and 1 April 00:00:00 must stay out, and both named days count in full.
    const CallRow before = f.add("M", march.addSecs(-1), 2, "5550100");
    const CallRow first = f.add("A", march, 3.5, "5550188", "Smith, \"Al\"");
    CallRow last = f.add("O", QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)), 1.5, "5550123");
    const CallRow after = f.add("M", QDateTime(QDate(2026, 4, 1), QTime(0, 0)), 2, "5550200");
    ASSERT_TRUE(f.catalogue.markHeard(first.id, march.addSecs(3600), "window"));
    const Range range = ParseRange("2026-03-01", "2026-03-31").value();

    const ResultOr<std::vector<CallRow>> rows = RowsOfRange(f.catalogue, range);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows.value().size(), 2u);
    EXPECT_EQ(rows.value()[0].file, first.file);
    EXPECT_EQ(rows.value()[1].file, last.file);

    const QDateTime now(QDate(2026, 5, 1), QTime(9, 0));
    // false asks for copies without removing the recordings.
    Report report =
        Write(f.catalogue, rows.value(), range, f.target, PhoneAudioArchiveCodec(), false, now);
    ASSERT_TRUE(report.failure.ok()) << report.failure.error().toStdString();
    EXPECT_EQ(report.written, (QStringList{Mp3Name(first.file), Mp3Name(last.file)}));
    EXPECT_TRUE(report.removed.isEmpty());
    for (const auto& [row, seconds] : {std::pair{first, 3.5}, std::pair{last, 1.5}}) {
        const auto pcm = DecodeToPcm8kMono(f.target + "/" + Mp3Name(row.file));
        ASSERT_TRUE(pcm) << pcm.error().toStdString();
        // MP3 holds whole frames, so the decoded length need not match to the sample; 0.15 seconds
        // allow 1200 samples either way.
        EXPECT_NEAR(double(pcm.value().size()) / 8000, seconds, 0.15) << row.file.toStdString();
        EXPECT_TRUE(QFile::exists(f.folder + row.file)) << "a copy leaves the recording";
    }
    // The two MP3s and the CSV. Hidden files are counted as well, so a leftover whose name starts
    // with a dot would show.
    EXPECT_EQ(QDir(f.target).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << "no temporary file left";

    const std::vector<QStringList> csv =
        ReadCsv(QString::fromUtf8(ReadAll(f.target + "/" + report.csv)));
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[0], (QStringList{"time", "kind", "line", "number", "name", "length", "heard",
                                   "answered by", "file"}));
    // The caller's name has a comma and quotes, so it comes back whole only if the file itself was
    // quoted properly. Heard is the hour added by markHeard.
    EXPECT_EQ(csv[1], (QStringList{"2026-03-01 00:00:00", "A", "1", "5550188", "Smith, \"Al\"",
                                   "3.5", "2026-03-01 01:00:00", "", Mp3Name(first.file)}));
    EXPECT_EQ(csv[2], (QStringList{"2026-03-31 23:59:59", "O", "1", "5550123", "", "1.5", "", "",
                                   Mp3Name(last.file)}));

    // A recording that cannot be read stops the archive before anything is removed.
    QFile::remove(f.target + "/" + Mp3Name(last.file));
    // The spoiled recording is the second row. The first one converts without trouble and is still
    // kept, which shows that removal waits until every row has succeeded.
    WriteAll(f.folder + last.file, "RIFF not a wave");
    report = Write(f.catalogue, rows.value(), range, f.target, PhoneAudioArchiveCodec(), true, now);
    EXPECT_FALSE(report.failure.ok());
    EXPECT_EQ(report.failedName, last.file);
    EXPECT_TRUE(report.removed.isEmpty());
    EXPECT_TRUE(QFile::exists(f.folder + first.file));
    // An invalid time in deleted marks a recording as still there, so the catalogue and the folder
    // must agree after a failed run.
    EXPECT_FALSE(f.catalogue.call(first.id).value().deleted.isValid());

    // Whole again: both removed once checked, their rows marked; the others stay.
    WriteTrueSpeechRecording(f.folder + last.file, Tone(1.5));
    report = Write(f.catalogue, rows.value(), range, f.target, PhoneAudioArchiveCodec(), true, now);
    ASSERT_TRUE(report.failure.ok()) << report.failure.error().toStdString();
    EXPECT_EQ(report.removed, (QStringList{first.file, last.file}));
    for (const CallRow& gone : {first, last}) {
        EXPECT_FALSE(QFile::exists(f.folder + gone.file));
        const CallRow row = f.catalogue.call(gone.id).value();
        // The time is the one passed to Write, not the clock's, which is why it can be compared
        // exactly.
        EXPECT_EQ(row.deleted, now);
        EXPECT_EQ(row.deletedBy, "archive");
    }
    for (const CallRow& kept : {before, after})
        EXPECT_TRUE(QFile::exists(f.folder + kept.file));
    // Rows marked as deleted drop out of the range, so a second archive of the same days would
    // find nothing to do.
    EXPECT_TRUE(RowsOfRange(f.catalogue, range).value().empty());
}

TEST(RecordingArchive, AnMp3ThatDoesNotLastAsLongAsItsRecordingIsNotTrusted)
{
    ArchiveFixture f;
    const CallRow r = f.add("M", QDateTime(QDate(2026, 3, 2), QTime(8, 0)), 2, "5550100");
    Codec shortened = PhoneAudioArchiveCodec();
    // Taken before decodedMs is replaced and captured by value; a call through shortened itself
    // would run the new function without end.
    const auto decode = shortened.decodedMs;
    shortened.decodedMs = [decode](const QString& path) -> ResultOr<qint64> {
        const ResultOr<qint64> ms = decode(path);
        // A recording of about 2000 ms is reported as about 1000 ms, while a failed decode passes
        // through unchanged.
        return ms ? ResultOr<qint64>(ms.value() - 1000) : ms;
    };
    const Range range = ParseRange("2026-03-01", "2026-03-31").value();
    const Report report = Write(f.catalogue, RowsOfRange(f.catalogue, range).value(), range,
                                f.target, shortened, true, QDateTime::currentDateTime());
    EXPECT_FALSE(report.failure.ok());
    EXPECT_TRUE(report.failure.error().contains("lasts")) << report.failure.error().toStdString();
    EXPECT_TRUE(QFile::exists(f.folder + r.file));
    // The file is intact and just its length is off, yet the run names no CSV and keeps the
    // recording although removal was asked for.
    EXPECT_TRUE(report.csv.isEmpty());
}
