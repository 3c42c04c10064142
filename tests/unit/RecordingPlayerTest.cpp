#include "app/Program.h"
#include "base/MessageBox.h"
#include "records/RecordLists.h"
#include "tests/support/DefaultLines.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeMediaPlayer.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The assembled program's player panel over a fake media player, recordings in
// the folder <data>/waveFiles/.
struct PlayerFixture {
    PlayerFixture()
        : program(clock, home.data(), home.settingsFile(), DefaultLines(clock), {},
                  std::make_unique<FakeMediaPlayer>(clock)),
          device(static_cast<FakeMediaPlayer&>(*program.mediaPlayer)), player(*program.player),
          lists(program.recording->lists)
    {
        SetMessagePresenter([this](const MessageRequest& r) { messages.push_back(r); });
        program.core.lineTable.saveFolder = home.data() + "/waveFiles/";
        QDir().mkpath(program.core.lineTable.saveFolder);
        player.setMoveFocusOn([this] { ++tabs; });
    }
    ~PlayerFixture() { SetMessagePresenter({}); }

    // A recording that exists on disk and plays for `lengthMs`.
    void addRecording(const QString& name, std::int64_t lengthMs)
    {
        const QString path = program.core.lineTable.saveFolder + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        device.files[path] = lengthMs;
        lists.AddRecording(name);
    }
    QString setting(const char* section, int key)
    {
        return program.settings.ReadSetting(QString::fromLatin1(section), QString::number(key));
    }

    TempHome home;
    FakeClock clock;
    std::vector<MessageRequest> messages;
    Program program;
    FakeMediaPlayer& device;
    RecordingPlayer& player;
    RecordLists& lists;
    int tabs = 0;
};

} // namespace

TEST(RecordingPlayer, BarAndLengthFollowTheRecordingsLength)
{
    struct Case {
        std::int64_t lengthMs;
        int max, smallChange, largeChange;
        const char* label;
    };
    const Case cases[] = {
        {2500, 2, 1, 1, "2s"},        // halves go to the even neighbour
        {3500, 4, 1, 1, "3s"},        // ... while the label cuts down
        {150000, 150, 1, 15, "150s"}, //
        {5000, 5, 1, 1, "5s"},        //
        {249600, 250, 2, 25, "249s"}, //
        {400, 0, 1, 1, "0s"},         // a bar of nothing still steps by one
    };
    for (const Case& c : cases) {
        PlayerFixture f;
        f.addRecording("M2001-09-06~10-00-00.wav", c.lengthMs);
        f.lists.select(false, 0);
        f.player.cmdPlay_Click();
        const RecordingPlayer::Bar& bar = f.player.HScroll1();
        EXPECT_EQ(bar.max, c.max) << c.lengthMs;
        EXPECT_EQ(bar.min, 0);
        EXPECT_EQ(bar.smallChange, c.smallChange) << c.lengthMs;
        EXPECT_EQ(bar.largeChange, c.largeChange) << c.lengthMs;
        EXPECT_EQ(f.player.lblFileSize(), c.label);
        EXPECT_EQ(f.player.lblFileName(), "M2001-09-06~10-00-00.wav");
    }
}

TEST(RecordingPlayer, PlayingAnUnheardEntryMovesItToTheRecentListAndSavesBoth)
{
    PlayerFixture f;
    f.addRecording("M2001-09-06~10-00-00.wav", 4000);
    f.addRecording("A2001-09-06~11-00-00~5551234.wav", 4000);
    f.addRecording("A2001-09-06~12-00-00.wav", 4000);
    f.lists.select(true, 0);
    f.player.cmdPlay_Click();

    EXPECT_EQ(f.device.trace, "close,open:A2001-09-06~11-00-00~5551234.wav,play");
    EXPECT_EQ(f.lists.lstLastTen(),
              QStringList({"M2001-09-06~10-00-00.wav", "A2001-09-06~11-00-00~5551234.wav"}));
    EXPECT_EQ(f.lists.lstUnread(), QStringList({"A2001-09-06~12-00-00.wav"}));
    EXPECT_EQ(f.setting("Data", 1), "A2001-09-06~11-00-00~5551234.wav");
    EXPECT_EQ(f.setting("DataUnread", 0), "A2001-09-06~12-00-00.wav");
    EXPECT_EQ(f.setting("DataUnread", 1), "");

    // A recent entry stays where it is.
    f.player.cmdStop_Click();
    f.lists.select(false, 0);
    f.player.cmdPlay_Click();
    EXPECT_EQ(f.lists.lstLastTen().size(), 2);
    EXPECT_EQ(f.lists.lstUnread().size(), 1);
}

TEST(RecordingPlayer, ClickingTheHighlightedRecentEntryPlaysItNotTheUnheardOne)
{
    PlayerFixture f;
    f.addRecording("M2001-09-06~10-00-00.wav", 4000);
    f.addRecording("A2001-09-06~12-00-00.wav", 4000);
    // Both newest entries are highlighted; the unheard one was chosen last.
    ASSERT_TRUE(f.lists.selectedFromUnread());
    f.lists.select(false, f.lists.lastTenIndex());
    f.player.cmdPlay_Click();
    EXPECT_EQ(f.device.trace, "close,open:M2001-09-06~10-00-00.wav,play");
    EXPECT_EQ(f.lists.lstUnread(), QStringList({"A2001-09-06~12-00-00.wav"}));
}

TEST(RecordingPlayer, AMissingFileIsReportedAndItsEntryStays)
{
    PlayerFixture f;
    f.addRecording("A2001-09-06~12-00-00.wav", 4000);
    QFile::remove(f.program.core.lineTable.saveFolder + "A2001-09-06~12-00-00.wav");
    f.lists.select(true, 0);
    f.player.cmdPlay_Click();

    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "File not found");
    EXPECT_EQ(f.messages[0].title, "Play wave file");
    EXPECT_EQ(f.messages[0].icon, MessageIcon::Critical);
    EXPECT_EQ(f.device.trace, "");
    EXPECT_EQ(f.lists.lstUnread(), QStringList({"A2001-09-06~12-00-00.wav"}));
    EXPECT_TRUE(f.lists.lstLastTen().isEmpty());
    EXPECT_TRUE(f.player.cmdPlayEnabled());
    EXPECT_FALSE(f.player.tmMMTIMER().isEnabled());
}

TEST(RecordingPlayer, NothingChosenPlaysNothing)
{
    PlayerFixture f;
    f.player.cmdPlay_Click();
    EXPECT_EQ(f.device.trace, "");
    EXPECT_TRUE(f.player.cmdPlayEnabled());
}

TEST(RecordingPlayer, AFileThatCannotOpenShowsZeroSecondsAndStopsAtTheFirstPoll)
{
    PlayerFixture f;
    f.addRecording("M2001-09-06~10-00-00.wav", 4000);
    f.device.files.clear(); // on disk, but nothing can play it
    f.lists.select(false, 0);
    f.player.cmdPlay_Click();
    EXPECT_EQ(f.player.lblFileSize(), "0s");
    EXPECT_EQ(f.player.HScroll1().max, 0);
    EXPECT_FALSE(f.player.cmdPlayEnabled());
    EXPECT_TRUE(f.messages.empty());

    f.clock.advance(499);
    EXPECT_FALSE(f.player.cmdPlayEnabled());
    f.clock.advance(1);
    EXPECT_TRUE(f.player.cmdPlayEnabled());
    EXPECT_TRUE(f.player.cmdPauseEnabled());
    EXPECT_FALSE(f.player.tmMMTIMER().isEnabled());
    EXPECT_EQ(f.device.trace, "close,open:M2001-09-06~10-00-00.wav,play,close");
}

TEST(RecordingPlayer, PollFollowsThePositionAndStopsAtTheEnd)
{
    PlayerFixture f;
    f.addRecording("M2001-09-06~10-00-00.wav", 3200);
    f.lists.select(false, 0);
    f.player.cmdPlay_Click();
    f.clock.advance(1500);
    EXPECT_EQ(f.player.HScroll1().value, 2); // 1.5 s: halves to even
    f.clock.advance(500);
    EXPECT_EQ(f.player.HScroll1().value, 2);
    f.clock.advance(1000);
    EXPECT_EQ(f.player.HScroll1().value, 3);
    EXPECT_FALSE(f.player.cmdPlayEnabled());
    f.clock.advance(500); // 3.5 s: ended
    EXPECT_EQ(f.player.HScroll1().value, 0);
    EXPECT_TRUE(f.player.cmdPlayEnabled());
    EXPECT_FALSE(f.player.tmMMTIMER().isEnabled());
    // The bar back at 0 seeks the ended file there before it is closed.
    EXPECT_EQ(f.device.trace, "close,open:M2001-09-06~10-00-00.wav,play,seek:0,close");
}

TEST(RecordingPlayer, TheElapsedTimeFollowsThePollTheBarAndStop)
{
    PlayerFixture f;
    f.addRecording("M2001-09-06~10-00-00.wav", 60000);
    f.lists.select(false, 0);
    EXPECT_EQ(f.player.lblElapsed(), "") << "nothing played yet";
    f.player.cmdPlay_Click();
    EXPECT_EQ(f.player.lblElapsed(), "0s");
    // Whole seconds as the length counts them: 2.5 s played is "2s".
    const struct {
        int advanceMs;
        const char* elapsed;
    } polls[] = {{499, "0s"}, {1, "0s"}, {1000, "1s"}, {1000, "2s"}, {500, "3s"}};
    for (const auto& p : polls) {
        f.clock.advance(p.advanceMs);
        EXPECT_EQ(f.player.lblElapsed(), p.elapsed) << f.clock.nowMs();
    }
    // Taken to 40 s on the bar, it goes on from there.
    f.player.HScroll1_GotFocus();
    f.player.HScroll1_Change(40);
    EXPECT_EQ(f.player.lblElapsed(), "40s");
    f.clock.advance(1000);
    f.player.HScroll1_LostFocus();
    f.clock.advance(2000);
    EXPECT_EQ(f.player.lblElapsed(), "42s");
    f.player.cmdStop_Click();
    EXPECT_EQ(f.player.lblElapsed(), "0s");
}

TEST(RecordingPlayer, ASoundDeviceThatGoesAwayStopsThePlayerWithOneJournalLine)
{
    PlayerFixture f;
    f.addRecording("M2001-09-06~10-00-00.wav", 8000);
    f.lists.select(false, 0);
    f.player.cmdPlay_Click();
    f.clock.advance(2000);
    f.device.loseDevice("the sound device stopped taking sound");
    f.clock.advance(2000);
    EXPECT_TRUE(f.player.cmdPlayEnabled());
    EXPECT_FALSE(f.player.tmMMTIMER().isEnabled());
    const QStringList said = f.program.journal.lines().filter(f.program.core.LoadText(1603));
    ASSERT_EQ(said.size(), 1) << f.program.journal.lines().join('\n').toStdString();
    EXPECT_TRUE(
        said[0].contains("M2001-09-06~10-00-00.wav (the sound device stopped taking sound)"))
        << said[0].toStdString();

    // Played again to its end, it says nothing more.
    f.player.cmdPlay_Click();
    f.clock.advance(9000);
    EXPECT_TRUE(f.player.cmdPlayEnabled());
    EXPECT_EQ(f.program.journal.lines().filter(f.program.core.LoadText(1603)).size(), 1);
}

TEST(RecordingPlayer, PauseThenPlayGoesOnAndStopThenPlayStartsAgain)
{
    PlayerFixture f;
    f.addRecording("M2001-09-06~10-00-00.wav", 10000);
    f.lists.select(false, 0);
    f.player.cmdPlay_Click();
    f.clock.advance(3000);
    f.player.cmdPause_Click();
    EXPECT_TRUE(f.player.playerPaused());
    EXPECT_TRUE(f.player.cmdPlayEnabled());
    EXPECT_FALSE(f.player.cmdPauseEnabled());
    // Polls while paused keep the position and do not stop.
    f.clock.advance(5000);
    EXPECT_EQ(f.device.positionMs(), 3000);
    f.player.cmdPlay_Click();
    EXPECT_FALSE(f.player.playerPaused());
    EXPECT_FALSE(f.player.cmdPlayEnabled());
    EXPECT_TRUE(f.player.cmdPauseEnabled());
    f.clock.advance(2000);
    EXPECT_EQ(f.device.positionMs(), 5000);
    EXPECT_EQ(f.device.trace, "close,open:M2001-09-06~10-00-00.wav,play,pause,play");

    // A second pause press does nothing: Pause is what is enabled after Play.
    f.player.cmdStop_Click();
    f.device.trace.clear();
    f.player.cmdPause_Click();
    EXPECT_EQ(f.device.trace, "");
    f.player.cmdPlay_Click();
    EXPECT_EQ(f.device.trace, "close,open:M2001-09-06~10-00-00.wav,play");
    EXPECT_EQ(f.device.positionMs(), 0);
}

TEST(RecordingPlayer, StopWhilePausedSeeksToTheStartBeforeClosing)
{
    PlayerFixture f;
    f.addRecording("M2001-09-06~10-00-00.wav", 10000);
    f.lists.select(false, 0);
    f.player.cmdPlay_Click();
    f.clock.advance(3000);
    f.player.cmdPause_Click();
    f.device.trace.clear();
    f.player.cmdStop_Click();
    EXPECT_EQ(f.device.trace, "seek:0,close");
    EXPECT_EQ(f.player.HScroll1().value, 0);
    EXPECT_FALSE(f.player.playerPaused());
}

TEST(RecordingPlayer, TakingTheBarPausesSeeksAndResumesOneSecondLater)
{
    PlayerFixture f;
    f.addRecording("M2001-09-06~10-00-00.wav", 60000);
    f.lists.select(false, 0);
    f.player.cmdPlay_Click();
    f.clock.advance(2000);
    f.device.trace.clear();

    f.player.HScroll1_GotFocus();
    EXPECT_FALSE(f.player.tmMMTIMER().isEnabled());
    f.player.HScroll1_Change(40);
    f.player.HScroll1_Change(30);
    EXPECT_EQ(f.device.trace, "pause,seek:40000,seek:30000");
    f.clock.advance(999);
    EXPECT_EQ(f.tabs, 0);
    f.clock.advance(1);
    EXPECT_EQ(f.tabs, 1);
    EXPECT_FALSE(f.player.tmPlay().isEnabled());
    f.player.HScroll1_LostFocus();
    EXPECT_TRUE(f.player.tmMMTIMER().isEnabled());
    f.clock.advance(2000);
    EXPECT_EQ(f.device.positionMs(), 32000);
    EXPECT_EQ(f.player.HScroll1().value, 32);
}

TEST(RecordingPlayer, AUserPauseEndsWhenTheBarResumesSoTheEndIsNoticed)
{
    PlayerFixture f;
    f.addRecording("M2001-09-06~10-00-00.wav", 5000);
    f.lists.select(false, 0);
    f.player.cmdPlay_Click();
    f.clock.advance(1000);
    f.player.cmdPause_Click();
    f.player.HScroll1_GotFocus();
    f.player.HScroll1_Change(3);
    f.clock.advance(1000);
    f.player.HScroll1_LostFocus();
    EXPECT_FALSE(f.player.playerPaused());
    EXPECT_FALSE(f.player.cmdPlayEnabled());
    f.clock.advance(3000);
    EXPECT_TRUE(f.player.cmdPlayEnabled());
    EXPECT_FALSE(f.player.tmMMTIMER().isEnabled());
}

TEST(RecordingPlayer, ShutdownClosesTheDevice)
{
    PlayerFixture f;
    f.addRecording("M2001-09-06~10-00-00.wav", 5000);
    f.lists.select(false, 0);
    f.player.cmdPlay_Click();
    f.program.startup.hooks().ClosePlayer();
    EXPECT_EQ(f.device.mode(), std::nullopt);
}

TEST(RecordingPlayer, WithoutASoundDeviceNothingPlaysAndTheFirstPollStops)
{
    TempHome home;
    FakeClock clock;
    Program program(clock, home.data(), home.settingsFile(), DefaultLines(clock));
    program.core.lineTable.saveFolder = home.data() + "/";
    QFile file(home.data() + "/M2001-09-06~10-00-00.wav");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    program.recording->lists.AddRecording("M2001-09-06~10-00-00.wav");
    program.player->cmdPlay_Click();
    EXPECT_EQ(program.player->lblFileSize(), "0s");
    clock.advance(500);
    EXPECT_TRUE(program.player->cmdPlayEnabled());
    EXPECT_FALSE(program.player->tmMMTIMER().isEnabled());
}
