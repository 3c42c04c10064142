// The keypad's timing on the fake clock: the fourth tick after the last key runs
// the command, the rhythm keeps the phase of an entry's first key, and each
// command's effect.
#include "calls/Keypad.h"
#include "audio/Capture.h"
#include "base/Core.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/FakeWaveDevices.h"

#include <gtest/gtest.h>

namespace {

// A Keypad and a Capture on one core, with sounds and dropped calls only noted down. These hooks
// are set after InstallHooks() so that they are the ones in force. They capture this, so the
// fixture must stay where it was built.
struct KeypadFixture : CoreFixture {
    KeypadFixture()
    {
        keypad.InstallHooks();
        core.hooks.PlayOneShotSound = [this](const QString& path) {
            played << path.mid(path.lastIndexOf(u'/') + 1);
        };
        core.hooks.EnableDropCall = [this](int n) { drops << n; };
        core.hooks.StopRecording = [this](int n) { capture.StopRecording(n); };
    }
    Keypad keypad{core};
    FakeTrueSpeechConversion conversion;
    Capture capture{core, conversion};
    QStringList played;
    QList<int> drops;
};

struct TimingCase {
    const char* name;
    std::vector<std::pair<int, char>> keys; // ms from the first key, key
    int commandAtMs;                        // when the command runs, from the first key
    const char* journaled;
};

} // namespace

// Ticks come every 800 ms from the first key on; a later key restarts the count of idle ticks
// without moving the ticks. A second key at 799 ms still gets the ticks at 800, 1600, 2400 and
// 3200; at 801 ms it has missed the first, so its fourth is at 4000.
TEST(Keypad, TheFourthTickAfterTheLastKeyRunsTheCommand)
{
    const TimingCase cases[] = {
        {"one key: four ticks of 800 ms", {{0, '9'}}, 3200, "[ 9 ]"},
        {"a key just before a tick: its command comes 2.4 s after it",
         {{0, '9'}, {799, '8'}},
         3200,
         "[ 98 ]"},
        {"a key just after a tick: its command comes 3.2 s after it",
         {{0, '9'}, {801, '8'}},
         4000,
         "[ 98 ]"},
        {"keys 2.3 s apart still make one entry", {{0, '5'}, {2300, '6'}}, 4800, "[ 56 ]"},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeypadFixture f;
        int at = 0;
        for (auto [ms, key] : c.keys) {
            f.clock.advance(ms - at);
            at = ms;
            f.core.hooks.OnDigit(0, QChar::fromLatin1(key));
        }
        // Stops 1 ms short of the command to show that nothing runs early; the next millisecond
        // must bring it.
        f.clock.advance(c.commandAtMs - at - 1);
        EXPECT_TRUE(f.events().isEmpty()) << f.events().join(",").toStdString();
        f.clock.advance(1);
        EXPECT_EQ(f.events(), QStringList{c.journaled});
        // The tick timer is off and the entry cleared, so the next key starts an entry with a
        // phase of its own.
        EXPECT_FALSE(f.keypad.timTollSaver(0).isEnabled());
        EXPECT_EQ(f.core.lineTable.line[0].digits, "");
        EXPECT_EQ(f.core.lineTable.line[0].digitIdleTicks, 0);
    }
}

TEST(Keypad, EachCommandDoesWhatTheTableSays)
{
    struct Case {
        const char* digits;
        QStringList journal;
        QStringList played;
        bool dropped;
    };
    const Case cases[] = {
        {"1", {"Line2Calling 01"}, {"01.wav"}, false},
        {"4", {"Line2Calling 04"}, {"04.wav"}, false},
        {"5", {"[ 5 ]"}, {}, false},
        {"12", {"[ 12 ]"}, {}, false},
        {"*", {}, {}, false},
        {"**", {"[ ** ]"}, {}, false},
        {"#", {"#End of Recording"}, {}, true},
        {"1#", {"[ 1# ]"}, {}, false},
        {"", {"[  ]"}, {}, false},
        {"A", {"[ A ]"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        KeypadFixture f;
        LineState& line = f.core.lineTable.line[2];
        line.recording = 1;
        line.digits = QString::fromLatin1(c.digits);
        f.keypad.RunKeypadCommand(2);
        EXPECT_EQ(f.events(), c.journal);
        EXPECT_EQ(f.played, c.played);
        EXPECT_EQ(f.drops, c.dropped ? QList<int>{2} : QList<int>{});
        EXPECT_EQ(line.recording, c.dropped ? 0 : 1);
    }
}

TEST(Keypad, PromptTextsFollowTheLanguage)
{
    KeypadFixture f;
    f.core.texts.setLanguageBase(1000);
    f.core.lineTable.line[0].digits = "3";
    f.keypad.RunKeypadCommand(0);
    f.core.lineTable.line[0].digits = "#";
    f.keypad.RunKeypadCommand(0);
    EXPECT_EQ(f.events(),
              QStringList({"Line0" + f.core.LoadText(1066), "#" + f.core.LoadText(1033)}));
    // Without this the comparison above would also hold if the language were ignored, as both
    // sides come from LoadText().
    EXPECT_NE(f.core.LoadText(1066), "Calling 03");
}

// A "*" counts as the echo of the line's own tone for a while after ownToneMs: still at 450 ms, no
// longer at 600 ms. An echo is left out of the entry, so only the 9 remains.
TEST(Keypad, TheLinesOwnStarToneHeardBackIsNoKey)
{
    struct Case {
        const char* name;
        int afterToneMs; // when the "*" is heard, from the tone; -1: no tone sent
        const char* journaled;
    };
    const Case cases[] = {
        {"during the tone: its echo", 100, "[ 9 ]"},
        {"just after the tone: its echo", 450, "[ 9 ]"},
        {"later: the caller's", 600, "[ *9 ]"},
        {"no tone sent: the caller's", -1, "[ *9 ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeypadFixture f;
        // Takes the clock away from its start, so that a line without a tone is not close to an
        // ownToneMs of 0.
        f.clock.advance(10000);
        if (c.afterToneMs >= 0) {
            f.core.lineTable.line[0].ownToneMs = f.clock.nowMs();
            f.clock.advance(c.afterToneMs);
        }
        f.core.hooks.OnDigit(0, u'*');
        f.core.hooks.OnDigit(0, u'9');
        f.clock.advance(4000);
        EXPECT_EQ(f.events(), QStringList{c.journaled});
    }
}
