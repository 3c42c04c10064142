/*
 * Checks the tones and the announcement that tell a caller the call is being recorded, using a
 * fake line, fake wave devices and a clock moved by hand. Start decides from the kind of
 * recording, the settings and the line's abilities whether to open the wave-out; from then on the
 * notice follows the line's state until the recording or the call ends. What cannot be played goes
 * to the journal once, not at each start.
 */
#include "audio/RecordingNotice.h"
#include "base/SettingsStore.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/FakeWaveDevices.h"

#include <gtest/gtest.h>

namespace {

// A line that says whether it plays while it records and names its wave-out.
class NoticeTelephony final : public RefusingTelephony {
public:
    bool playsWhileRecording = true;
    std::int32_t lineGetDevCaps(std::uint32_t, std::uint32_t, std::uint32_t,
                                LineDevCaps& caps) override
    {
        caps.lineName = QStringLiteral("line");
        caps.mediaModes = 12;
        caps.playsWhileRecording = playsWhileRecording;
        return 0;
    }
    std::int32_t lineGetID(std::uint32_t, std::uint32_t, std::uint32_t, const QString&,
                           std::int32_t& deviceId) override
    {
        // The 3 in the expected "out.open:3" comes from here: the notice has to ask the line which
        // device to open.
        deviceId = 3;
        return 0;
    }
};

struct NoticeFixture : CoreFixture {
    NoticeTelephony telephony;
    FakeWaveDevices audio;
    // Declared after the two fakes, so it is destroyed before them. It is also built before the
    // constructor body sets the device pointers and the settings, so it has to look those up later
    // than its own construction.
    RecordingNotice notice{core};

    explicit NoticeFixture(const QString& beep, const QString& announce = {})
    {
        core.telephony = &telephony;
        core.audio = &audio;
        settings.WriteSetting("Notice", "Beep", beep);
        settings.WriteSetting("Notice", "Announce", announce);
        LineState& l = core.lineTable.line[0];
        // Start needs a line that looks like a call being recorded; a cleared flag or a changed
        // hCall later counts as the end.
        l.hLine = 1;
        l.hCall = 0x55;
        l.recording = 1;
    }
    QStringList writes() const { return audio.trace.filter("out.write"); }
};

} // namespace

TEST(RecordingNoticeLine, OnlyAConversationOnALineThatPlaysWhileItRecordsGetsIt)
{
    struct Case {
        const char* what;
        QString kind;
        bool fullDuplex;
        QString beep;
        QStringList trace;
        QStringList journal;
    };
    const Case cases[] = {
        {"a picked-up call", "M", true, "5", {"out.open:3", "out.write:8000"}, {}},
        {"an outgoing call", "O", true, "5", {"out.open:3", "out.write:8000"}, {}},
        {"a message", "A", true, "5", {}, {}},
        {"no notice set", "M", true, "0", {}, {}},
        {"a half-duplex voice modem",
         "M",
         false,
         "5",
         {},
         {"Line0Recording notice not played: this line cannot play and record at once"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoticeFixture f(c.beep);
        f.telephony.playsWhileRecording = c.fullDuplex;
        f.notice.Start(0, c.kind);
        EXPECT_EQ(f.audio.trace, c.trace);
        EXPECT_EQ(f.events(), c.journal);
        // Said once, not at every call.
        f.notice.Stop(0);
        f.notice.Start(0, c.kind);
        EXPECT_EQ(f.events(), c.journal);
    }
}

TEST(RecordingNoticeLine, EndsWithTheRecordingHoweverItEnds)
{
    struct Case {
        const char* what;
        void (*end)(NoticeFixture&);
    };
    // The first three ends just change the line's state and make no call to Stop, so the notice
    // has to watch that state itself. A new hCall ends it even though recording is still 1.
    const Case cases[] = {
        {"the time limit clears the flag",
         [](NoticeFixture& f) { f.core.lineTable.line[0].recording = 0; }},
        {"the call is gone", [](NoticeFixture& f) { f.core.lineTable.line[0].hCall = 0; }},
        {"another call on the line",
         [](NoticeFixture& f) { f.core.lineTable.line[0].hCall = 0x66; }},
        {"the recording is stopped", [](NoticeFixture& f) { f.notice.Stop(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoticeFixture f("2");
        f.notice.Start(0, "M");
        ASSERT_TRUE(f.notice.isPlaying(0));
        f.clock.advance(1000);
        c.end(f);
        // The beat is 2 s, so the next tone would come at 2000 ms. The end at 1000 is checked at
        // 1300: the notice must see it between tones, not when the next one is due.
        f.clock.advance(300);
        EXPECT_FALSE(f.notice.isPlaying(0));
        EXPECT_EQ(f.audio.trace.mid(f.audio.trace.size() - 2),
                  QStringList({"out.reset", "out.close"}))
            << f.audio.trace.join(' ').toStdString();
        const qsizetype written = f.writes().size();
        // Time enough for several more 2 s tones if a timer were still running.
        f.clock.advance(10000);
        EXPECT_EQ(f.writes().size(), written) << "a tone after the recording ended";
    }
}

TEST(RecordingNoticeLine, AnAnnouncementThatCannotBePlayedIsSaidAndTheTonesStillGo)
{
    NoticeFixture f("5", "Missing.wav");
    f.notice.Start(0, "M");
    EXPECT_EQ(f.writes(), QStringList{"out.write:8000"});
    const QString said = "Recording notice not played: " + f.home.data() + "/Missing.wav";
    ASSERT_EQ(f.events().size(), 1);
    EXPECT_TRUE(f.events().front().startsWith(said)) << f.events().front().toStdString();
    f.notice.Stop(0);
    // The file is still missing at this second start, but the journal keeps its single line.
    f.notice.Start(0, "O");
    EXPECT_EQ(f.events().size(), 1);
}

TEST(RecordingNoticeLine, AWaveOutThatWillNotOpenIsSaidOnce)
{
    NoticeFixture f("5");
    f.audio.outOpenResult = wave::MMSYSERR_ALLOCATED;
    f.notice.Start(0, "M");
    // Nothing was opened, so this start meets the same refusal, and it must not add a second line.
    f.notice.Start(0, "M");
    EXPECT_FALSE(f.notice.isPlaying(0));
    ASSERT_EQ(f.events().size(), 1);
    EXPECT_TRUE(f.events().front().startsWith("Line0Recording notice not played: "));
}

TEST(RecordingNoticeLine, ARefusedToneIsLeftOutAndTheNextComesOnTheBeat)
{
    NoticeFixture f("5");
    f.audio.outWriteResult = wave::MMSYSERR_ERROR;
    f.notice.Start(0, "M");
    // The fake traces a refused write as well, so this 1 is the tone that failed.
    EXPECT_EQ(f.writes().size(), 1);
    f.audio.outWriteResult = 0;
    f.clock.advance(4999);
    EXPECT_EQ(f.writes().size(), 1);
    // 4999 + 1 = 5000 ms from the start: the refusal neither shifts the beat nor brings an earlier
    // retry.
    f.clock.advance(1);
    EXPECT_EQ(f.writes().size(), 2);
    EXPECT_TRUE(f.notice.isPlaying(0));
}
