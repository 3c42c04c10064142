/*
 * Runs recordings from start to saved file on fake wave devices, a fake codec and a clock the
 * tests move by hand. Returned buffers are encoded in blocks of 240 samples to 32 bytes and
 * appended to the line's capture file; after the stop and the close, a delayed writer turns the
 * capture into a WAV under the name fixed at the start and lists it. Later tests make saving fail
 * or cut the run short, and RecoverCaptures then finishes the work from the capture and the .name
 * mark beside it.
 */
#include "audio/CaptureRecovery.h"
#include "audio/RecordingName.h"
#include "tests/unit/RecordingTestFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The capture file the fake codec makes from `blocks` blocks of a line's stream.
QByteArray blocksOf(int line, int first, int count)
{
    // Blocks are asked for by line and by position in that line's stream, so comparing a file with
    // a run of them checks order and origin as well as length.
    QByteArray out;
    for (int n = first; n < first + count; ++n)
        out += FakeTrueSpeechConversion::block(line, n);
    return out;
}

constexpr int kBlocksPerFullBuffer = 10000 / 240; // 41, the other 160 samples carry over

TEST(RecordingFlow, ExtensionPickupEndsAsWavInRecentList)
{
    RecordingFixture f;
    f.start(0, "M", "~5551234");
    EXPECT_EQ(f.audio.trace.join(','), "in.open:7,in.add,in.start");
    EXPECT_EQ(f.core.lineTable.line[0].recording, 1);

    f.record(0, 5);
    f.stop(0);
    f.clock.advance(1); // the last buffer, then the device closes
    EXPECT_EQ(f.audio.trace.join(','), "in.open:7,in.add,in.start,in.add,in.add,in.add,in.add,"
                                       "in.add,in.reset,in.close");
    EXPECT_TRUE(f.savedFiles().isEmpty()) << "written one to two seconds after the close";
    f.clock.advance(2000);

    const QString name = "M2001-09-06~10-00-00~5551234.wav";
    ASSERT_EQ(f.savedFiles(), QStringList{name});
    // 5 x 10000 samples: 208 whole blocks, none lost between buffers.
    const QByteArray file = ReadAll(f.savePath(name));
    // 208 x 240 = 49920 samples; the last 80 of the 50000 fill no block and are not in the file.
    // Encoding each buffer by itself would give just 5 x 41 = 205 blocks.
    EXPECT_EQ(file.mid(90), blocksOf(0, 0, 208));
    EXPECT_EQ(file.left(90), MakeRecordingHeader(208 * 32));
    EXPECT_EQ(f.core.recordLists->lstLastTen(), QStringList{name});
    EXPECT_TRUE(f.core.recordLists->lstUnread().isEmpty());
    EXPECT_EQ(f.conversion->trace.last(), "close0");
    EXPECT_TRUE(f.events().isEmpty()) << f.events().join('\n').toStdString();
}

TEST(RecordingFlow, StopWhileFilledBufferWaitsSavesItAsTheLast)
{
    RecordingFixture f;
    f.start(1, "O");
    f.record(1, 4);
    // The clock is not moved after this, so the full buffer is still waiting when the stop comes.
    // If the stop dropped it, the file would have the 166 blocks of four buffers instead of 208.
    ASSERT_TRUE(f.audio.returnBuffer(f.device(1))); // not yet taken by a tick
    EXPECT_EQ(f.audio.queued(f.device(1)), 0);
    f.stop(1);
    f.clock.advance(1);
    EXPECT_TRUE(f.audio.trace.endsWith("in.close"));
    f.clock.advance(2000);
    // All five buffers: 50000 samples.
    const QByteArray file = ReadAll(f.savePath("O2001-09-06~10-00-00.wav"));
    EXPECT_EQ(file.mid(90), blocksOf(1, 0, 208));
}

TEST(RecordingFlow, ConvertedLengthBelowOneBlockAppendsNothing)
{
    RecordingFixture f;
    f.start(0);
    // 200 bytes are 100 samples of 16 bits, less than a block, and then not even an empty capture
    // file may appear. The next 400 bytes bring the total to 300 samples: one block is written and
    // 60 samples wait.
    f.audio.returnBuffer(f.device(0), 200); // 100 samples
    f.clock.advance(1);
    EXPECT_FALSE(QFile::exists(f.capturePath(0)));
    f.audio.returnBuffer(f.device(0), 400); // now 300 samples: one block
    f.clock.advance(1);
    EXPECT_EQ(ReadAll(f.capturePath(0)), blocksOf(0, 0, 1));
}

TEST(RecordingFlow, FullBufferAppendsItsWholeBlocksAndCarriesTheRest)
{
    RecordingFixture f;
    f.start(0);
    f.record(0, 1);
    EXPECT_EQ(ReadAll(f.capturePath(0)), blocksOf(0, 0, kBlocksPerFullBuffer));
    // 20000 samples make 83 blocks: the second buffer completes the block begun
    // by the first one's last 160 samples.
    f.record(0, 1);
    EXPECT_EQ(ReadAll(f.capturePath(0)), blocksOf(0, 0, 2 * kBlocksPerFullBuffer + 1));
}

TEST(RecordingFlow, ABufferHandedBackIsTakenAtOnceWithoutATimerPollingForIt)
{
    RecordingFixture f;
    f.start(0);
    // Taken when the device's notice comes, so no timer need wake the program
    // every millisecond of a call; the timer only watches for a stalled device.
    f.audio.returnBuffer(f.device(0));
    // Events are handled without advancing the clock, so the buffer must be taken through the
    // device's notice and not by a timer tick.
    f.clock.processEvents();
    EXPECT_EQ(ReadAll(f.capturePath(0)), blocksOf(0, 0, kBlocksPerFullBuffer));
    EXPECT_GE(f.pipeline->capture.timChangeBuffer(0).interval(), 100);
}

struct LimitCase {
    int maxRecordSeconds;
    int endsAtMs;
};

class TimeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TimeLimit, EndsOnFirstTickAfterTheEnteredLimit)
{
    RecordingFixture f;
    f.core.lineTable.maxRecordSeconds = GetParam().maxRecordSeconds;
    f.start(2);
    // The limit is checked from both sides: 1 ms before it the line still records and no call is
    // dropped, and the next millisecond ends both.
    f.clock.advance(GetParam().endsAtMs - 1);
    EXPECT_EQ(f.core.lineTable.line[2].recording, 1);
    EXPECT_TRUE(f.hooks.isEmpty());
    f.clock.advance(1);
    EXPECT_EQ(f.core.lineTable.line[2].recording, 0);
    EXPECT_EQ(f.hooks, QStringList{"drop2"});
    // This device hands no buffer back: past Capture::kStalledMs that is said once.
    QStringList expected{"End of Recording"};
    // The stall is put first because it is noticed while the recording is still running, before
    // the limit ends it.
    if (GetParam().endsAtMs > Capture::kStalledMs)
        expected.prepend("Line2 sound stopped coming from the line, recording kept until then: "
                         "M2001-09-06~10-00-00.wav");
    EXPECT_EQ(f.events(), expected);
    EXPECT_TRUE(f.audio.trace.contains("in.reset"));
    EXPECT_FALSE(f.pipeline->capture.Timer2(2).isEnabled());
}

// The pairs fit the entered limit less 10 s, with 5 s as the least: 20 gives 10000 ms and 195
// gives 185000, while 15 and 0 both give 5000.
INSTANTIATE_TEST_SUITE_P(Limits, TimeLimit,
                         ::testing::Values(LimitCase{15, 5000}, LimitCase{0, 5000},
                                           LimitCase{20, 10000}, LimitCase{195, 185000}));

TEST(RecordingFlow, TimeLimitStillEndsTheCallWhenTheDeviceFailsToOpen)
{
    RecordingFixture f;
    f.audio.openResult = wave::MMSYSERR_ALLOCATED;
    f.core.lineTable.maxRecordSeconds = 15;
    f.start(0);
    // The line counts as recording although no device is open, because the limit that drops the
    // call has to keep running. Otherwise a call could stay up without end.
    EXPECT_EQ(f.core.lineTable.line[0].recording, 1);
    f.clock.advance(5000);
    EXPECT_EQ(f.hooks, QStringList{"drop0"});
    f.clock.advance(3000);
    EXPECT_TRUE(f.savedFiles().isEmpty());
    EXPECT_EQ(f.conversion->trace.join(','), "open0,close0") << "no stream left open";
}

TEST(RecordingFlow, FailedStartNeverRewritesTheEarlierCapture)
{
    RecordingFixture f;
    f.start(0);
    f.record(0, 5);
    f.stop(0);
    f.clock.advance(3000);
    ASSERT_EQ(f.savedFiles().size(), 1);
    // A minute later the start would give a new file name, so a second writing of the old capture
    // would show up as a second file. The open succeeds this time and the failure comes at the
    // device's start.
    f.clock.setLocalTime(f.clock.localNow().addSecs(60));
    f.audio.startResult = wave::MMSYSERR_ERROR;
    f.start(0);
    f.clock.advance(3000);
    EXPECT_EQ(f.savedFiles().size(), 1);
}

struct KindCase {
    const char* kind;
    bool unread;
};

class KindToList : public ::testing::TestWithParam<KindCase> {};

TEST_P(KindToList, AnsweredGoesToUnreadOthersToRecent)
{
    RecordingFixture f;
    f.start(0, GetParam().kind);
    // Four buffers are the least that gives a file: 40000 samples make 166 blocks or 5312 bytes,
    // while three make 125 blocks or 4000 bytes, which the writer refuses as too short.
    f.record(0, 4);
    f.stop(0);
    f.clock.advance(3000);
    const QString name = QString(GetParam().kind) + "2001-09-06~10-00-00.wav";
    const QStringList expect{name};
    EXPECT_EQ(f.core.recordLists->lstUnread(), GetParam().unread ? expect : QStringList{});
    EXPECT_EQ(f.core.recordLists->lstLastTen(), GetParam().unread ? QStringList{} : expect);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindToList,
                         ::testing::Values(KindCase{"A", true}, KindCase{"M", false},
                                           KindCase{"O", false}));

TEST(RecordingFlow, TwoLinesAtOnceKeepTheirOwnFilesAndTheSameNameTwice)
{
    RecordingFixture f;
    f.start(0, "M", "~555");
    f.start(1, "M", "~555");
    for (int i = 0; i < 4; ++i) {
        f.audio.returnBuffer(f.device(0));
        f.audio.returnBuffer(f.device(1));
        f.clock.advance(1);
    }
    f.stop(0);
    f.stop(1);
    f.clock.advance(3000);
    const QStringList files = f.savedFiles();
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    EXPECT_EQ(files,
              (QStringList{"M2001-09-06~10-00-00~555(2).wav", "M2001-09-06~10-00-00~555.wav"}));
    EXPECT_EQ(ReadAll(f.savePath(files[1])).mid(90), blocksOf(0, 0, 166));
    EXPECT_EQ(ReadAll(f.savePath(files[0])).mid(90), blocksOf(1, 0, 166));
    for (const QString& name : files) {
        const RecordingNameParts parts = ParseRecordingName(name);
        EXPECT_TRUE(parts.valid) << name.toStdString();
        EXPECT_EQ(parts.number, "555");
    }
    EXPECT_EQ(f.core.recordLists->lstLastTen().size(), 2);
}

TEST(RecordingFlow, ANewCallWithinTwoSecondsDoesNotLoseTheLastRecording)
{
    RecordingFixture f;
    f.start(0, "M", "~1");
    f.record(0, 4);
    f.stop(0);
    f.clock.advance(1);
    // The first capture is closed but not yet written, and the line is about to record again. The
    // new start must neither overwrite that capture nor give it the new name; the numbers 1 and 2
    // tell the two files apart, as both have the same time.
    f.start(0, "M", "~2"); // before timWriteFile has written the first
    f.record(0, 4);
    f.stop(0);
    f.clock.advance(3000);
    EXPECT_EQ(f.savedFiles(),
              (QStringList{"M2001-09-06~10-00-00~1.wav", "M2001-09-06~10-00-00~2.wav"}));
}

TEST(RecordingFlow, AStartOnALiveCaptureIsJournaledAndChangesNothing)
{
    RecordingFixture f;
    f.start(0, "M", "~1");
    f.record(0, 2);
    const std::uint32_t device = f.device(0);
    const QStringList opened = f.audio.trace.filter("in.open");
    f.start(0, "A", "~2"); // a late tone event of an earlier call
    EXPECT_EQ(f.device(0), device);
    EXPECT_EQ(f.audio.trace.filter("in.open"), opened);
    EXPECT_EQ(f.audio.trace.filter("in.close").size(), 0);
    EXPECT_EQ(f.conversion->trace.filter(QRegularExpression("^(open|close)0")),
              QStringList{"open0"});
    ASSERT_FALSE(f.events().isEmpty());
    EXPECT_EQ(f.events().last(),
              "Line0Already recording, a second start ignored: M2001-09-06~10-00-00~1.wav");
    f.record(0, 2);
    f.stop(0);
    f.clock.advance(3000);
    EXPECT_EQ(f.savedFiles(), QStringList{"M2001-09-06~10-00-00~1.wav"});
    // All four buffers: 40000 samples make 166 whole blocks.
    EXPECT_EQ(QFileInfo(f.savePath("M2001-09-06~10-00-00~1.wav")).size(), 90 + 166 * 32);
}

TEST(RecordingFlow, AStartRightAfterAStopFinishesTheStoppedCaptureFirst)
{
    RecordingFixture f;
    f.start(0, "M", "~1");
    f.record(0, 4);
    f.stop(0); // the last buffer is back, its tick has not come yet
    f.start(0, "M", "~2");
    // The clock has not moved since the stop, so it is the second start itself that closes and
    // writes the first recording. Waiting for the writer's timer would leave two recordings
    // competing for one line.
    EXPECT_EQ(f.savedFiles(), QStringList{"M2001-09-06~10-00-00~1.wav"});
    f.record(0, 4);
    f.stop(0);
    f.clock.advance(3000);
    EXPECT_EQ(f.savedFiles(),
              (QStringList{"M2001-09-06~10-00-00~1.wav", "M2001-09-06~10-00-00~2.wav"}));
    // Both calls had four buffers, so equal sizes show that finishing early cost the first one
    // nothing.
    EXPECT_EQ(QFileInfo(f.savePath("M2001-09-06~10-00-00~1.wav")).size(),
              QFileInfo(f.savePath("M2001-09-06~10-00-00~2.wav")).size());
}

TEST(RecordingFlow, ADeviceThatRefusesToCloseStillHasItsRecordingWritten)
{
    RecordingFixture f;
    // The close fails from the outset. The writer must not wait for a successful close, or the
    // recording would stay a capture; the name under "Data" shows that the list was stored too.
    f.audio.closeResult = wave::MMSYSERR_ERROR;
    f.start(0, "M", "~1");
    f.record(0, 4);
    f.stop(0);
    f.clock.advance(3000);
    EXPECT_EQ(f.savedFiles(), QStringList{"M2001-09-06~10-00-00~1.wav"});
    EXPECT_EQ(f.settings.ReadSetting("Data", "0"), "M2001-09-06~10-00-00~1.wav");
}

struct UnsafeCase {
    const char* suffix;
    const char* name;
};

class UnsafeNumber : public ::testing::TestWithParam<UnsafeCase> {};

TEST_P(UnsafeNumber, StaysInTheRecordingFolderAndParses)
{
    RecordingFixture f;
    f.start(0, "M", QString::fromUtf8(GetParam().suffix));
    f.record(0, 4);
    f.stop(0);
    f.clock.advance(3000);
    const QString name = QString::fromUtf8(GetParam().name);
    EXPECT_EQ(f.savedFiles(), QStringList{name});
    EXPECT_TRUE(ParseRecordingName(name).valid);
    EXPECT_EQ(f.core.recordLists->lstLastTen(), QStringList{name});
}

// Slashes, backslashes, colons, question marks, asterisks and control characters each turn into
// one underscore, while dots, spaces, + and # stay. "../../x" thus becomes ".._.._x", a plain name
// with no folder in it. An empty suffix leaves out the tilde as well.
INSTANTIATE_TEST_SUITE_P(
    Numbers, UnsafeNumber,
    ::testing::Values(UnsafeCase{"~../../x", "M2001-09-06~10-00-00~.._.._x.wav"},
                      UnsafeCase{"~*67#5551234", "M2001-09-06~10-00-00~_67#5551234.wav"},
                      UnsafeCase{"~555\x01\n1", "M2001-09-06~10-00-00~555__1.wav"},
                      UnsafeCase{"~a\\b:c?", "M2001-09-06~10-00-00~a_b_c_.wav"},
                      UnsafeCase{"~+86 10 5555", "M2001-09-06~10-00-00~+86 10 5555.wav"},
                      UnsafeCase{"", "M2001-09-06~10-00-00.wav"}));

TEST(RecordingFailure, UnwritableFolderKeepsTheCallAndTheCapture)
{
    RecordingFixture f;
    // A plain file stands where the folder should be, so nothing can be created below it, whatever
    // rights the test runs with.
    WriteAll(f.home.data() + "/notAFolder", "x");
    f.core.lineTable.saveFolder = f.home.data() + "/notAFolder/";
    f.start(0, "A", "~42");
    f.record(0, 4);
    f.stop(0);
    f.clock.advance(3000);
    const QStringList ev = f.events();
    ASSERT_EQ(ev.size(), 1) << ev.join('\n').toStdString();
    EXPECT_TRUE(ev[0].startsWith("Line0Recording not saved: A2001-09-06~10-00-00~42.wav ("));
    EXPECT_TRUE(QFile::exists(f.capturePath(0)));
    EXPECT_TRUE(f.core.recordLists->lstUnread().isEmpty());

    // A later call on the line keeps the unsaved capture aside.
    f.clock.setLocalTime(f.clock.localNow().addSecs(60));
    f.core.lineTable.saveFolder = f.home.data() + "/waveFiles/";
    f.start(0, "M");
    f.record(0, 4);
    f.stop(0);
    f.clock.advance(3000);

    // Next start-up writes it.
    EXPECT_EQ(RecoverCaptures(f.core), 1);
    EXPECT_EQ(f.events().last(), "Recording recovered: A2001-09-06~10-00-00~42.wav");
    EXPECT_EQ(f.core.recordLists->lstUnread(), QStringList{"A2001-09-06~10-00-00~42.wav"});
    EXPECT_EQ(ReadAll(f.savePath("A2001-09-06~10-00-00~42.wav")).mid(90), blocksOf(0, 0, 166));
    EXPECT_EQ(RecoverCaptures(f.core), 0) << "recovered once";
}

TEST(RecordingFailure, StatusLinesFollowTheInterfaceLanguage)
{
    struct Case {
        int languageBase;
        const char* notSaved;
        const char* recovered;
    };
    const Case cases[] = {
        {0, "Line0Recording not saved: ", "Recording recovered: "},
        {1000, "Line0录音未保存: ", "录音已恢复: "},
        {2000, "Line0錄音未儲存: ", "錄音已復原: "},
    };
    // Each language gets a fresh fixture, so the journal starts empty. The "Line0" prefix and the
    // file name are the same in all three; just the words between them change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageBase);
        RecordingFixture f;
        f.core.texts.setLanguageBase(c.languageBase);
        WriteAll(f.home.data() + "/notAFolder", "x");
        f.core.lineTable.saveFolder = f.home.data() + "/notAFolder/";
        f.start(0, "A", "~42");
        f.record(0, 4);
        f.stop(0);
        f.clock.advance(3000);
        const QString name = "A2001-09-06~10-00-00~42.wav";
        ASSERT_EQ(f.events().size(), 1);
        EXPECT_TRUE(f.events()[0].startsWith(QString::fromUtf8(c.notSaved) + name + " ("))
            << f.events()[0].toStdString();

        f.core.lineTable.saveFolder = f.home.data() + "/waveFiles/";
        EXPECT_EQ(RecoverCaptures(f.core), 1);
        EXPECT_EQ(f.events().last(), QString::fromUtf8(c.recovered) + name);
    }
}

TEST(RecordingRecovery, CaptureOfAKilledRunBecomesItsRecording)
{
    RecordingFixture f;
    f.start(3, "A", "~777");
    f.record(3, 6);
    // The process ends here: no stop, no close, no writer.
    QFile::resize(f.capturePath(3), QFileInfo(f.capturePath(3)).size() - 5); // torn append
    // Dropping the pipeline without a stop leaves the capture and its mark on disk. The lists are
    // loaded before the recovery, as at a start-up, because the recovery adds the recording to
    // them.
    f.pipeline.reset();
    f.install();
    f.core.recordLists->LoadRecordLists();
    EXPECT_EQ(RecoverCaptures(f.core), 1);
    const QString name = "A2001-09-06~10-00-00~777.wav";
    EXPECT_EQ(f.events(), QStringList{"Recording recovered: " + name});
    EXPECT_EQ(f.core.recordLists->lstUnread(), QStringList{name});
    const QByteArray file = ReadAll(f.savePath(name));
    // Six buffers make 250 blocks, 8000 bytes. Cutting 5 leaves 7995, and recovery keeps the 249
    // whole blocks, 7968 bytes, so the header and the data agree.
    EXPECT_EQ(file.left(90), MakeRecordingHeader(249 * 32));
    EXPECT_EQ(file.mid(90), blocksOf(3, 0, 249));
}

TEST(RecordingRecovery, WrittenButUnlistedRecordingIsListedNotDuplicated)
{
    RecordingFixture f;
    const QString name = "M2001-09-06~09-00-00.wav";
    WriteAll(f.capturePath(0), QByteArray(6400, 'x'));
    WriteAll(f.capturePath(0) + ".name", name.toUtf8());
    // The saved file is as long as a header plus the whole capture, which stands for a run that
    // died between writing and listing. Recovery returns 0, since nothing new is written, but
    // still adds the name to the list.
    WriteAll(f.savePath(name), QByteArray(90 + 6400, 'x'));
    EXPECT_EQ(RecoverCaptures(f.core), 0);
    EXPECT_EQ(f.savedFiles(), QStringList{name});
    EXPECT_EQ(f.core.recordLists->lstLastTen(), QStringList{name});
}

TEST(RecordingRecovery, ACrashWhileListingACopyNamedRecordingDoesNotWriteItTwice)
{
    RecordingFixture f;
    const QString asked = "M2001-09-06~10-00-00.wav";
    const QString copy = "M2001-09-06~10-00-00~(2).wav";
    QByteArray markWhileListing;
    // The signal comes while the recording is being listed, so this keeps the mark just as a crash
    // at that moment would leave it.
    QObject::connect(f.core.recordLists, &RecordLists::listsChanged,
                     [&] { markWhileListing = ReadAll(f.capturePath(0) + ".name"); });
    f.start(0);
    // The name was free at the start and is taken before the writer gets to it, which forces the
    // copy name. The mark must change to that name before the listing; with the old one, recovery
    // would find a foreign file there and write the recording again.
    WriteAll(f.savePath(asked), "a file that took the name meanwhile");
    f.record(0, 4);
    f.stop(0);
    f.clock.advance(3000);
    ASSERT_EQ(f.savedFiles(), (QStringList{asked, copy}));

    // The process died while the lists were being saved: the mark as it was then,
    // the capture still in place, the recording not listed.
    WriteAll(f.capturePath(0) + ".name", markWhileListing);
    // Takes the recording off the recent list, so that the recovery has to add it again.
    f.core.recordLists->DeleteEntry(false, 0);
    EXPECT_EQ(RecoverCaptures(f.core), 0);
    EXPECT_EQ(f.savedFiles(), (QStringList{asked, copy}));
    EXPECT_EQ(f.core.recordLists->lstLastTen(), QStringList{copy});
}

TEST(RecordingRecovery, AMarkThatCannotTakeTheCopyNameNeverLeadsToASecondCopy)
{
    RecordingFixture f;
    const QString asked = "M2001-09-06~10-00-00.wav";
    const QString copy = "M2001-09-06~10-00-00~(2).wav";
    const QString mark = f.capturePath(0) + ".name";
    // Stands in for a full disk, so the mark cannot be changed to the copy name.
    f.pipeline->writer.writeMark = [](const QString&, const QByteArray&) {
        return Result::failure(QStringLiteral("No space left on device"));
    };
    // Empty means that no mark existed during the listing, which is a different state from a mark
    // with no content. It is reset at each signal, so the last one counts.
    std::optional<QByteArray> markWhileListing;
    QObject::connect(f.core.recordLists, &RecordLists::listsChanged, [&] {
        markWhileListing.reset();
        if (QFile::exists(mark))
            markWhileListing = ReadAll(mark);
    });
    f.start(0);
    WriteAll(f.savePath(asked), "a file that took the name meanwhile");
    f.record(0, 4);
    f.stop(0);
    f.clock.advance(3000);
    ASSERT_EQ(f.savedFiles(), (QStringList{asked, copy}));
    EXPECT_EQ(f.core.recordLists->lstLastTen(), QStringList{copy});

    // The process died while the lists were being saved: the capture in place,
    // the mark as it was then, the recording not listed.
    if (markWhileListing)
        WriteAll(mark, *markWhileListing);
    f.core.recordLists->DeleteEntry(false, 0);
    // The return value and the list are left open here, because with no usable mark the recovery
    // may not know the recording. What must hold is that no third file appears.
    RecoverCaptures(f.core);
    EXPECT_EQ(f.savedFiles(), (QStringList{asked, copy}));
}

TEST(RecordingRecovery, TooShortCaptureIsDroppedQuietly)
{
    RecordingFixture f;
    // 4896 bytes are 153 blocks, one below the least that is written. The mark has to go as well,
    // or each later start-up would find it again.
    WriteAll(f.capturePath(1), QByteArray(4896, 'x'));
    WriteAll(f.capturePath(1) + ".name", "M2001-09-06~09-00-00.wav");
    EXPECT_EQ(RecoverCaptures(f.core), 0);
    EXPECT_TRUE(f.savedFiles().isEmpty());
    EXPECT_TRUE(f.events().isEmpty());
    EXPECT_FALSE(QFile::exists(f.capturePath(1) + ".name"));
}

} // namespace
