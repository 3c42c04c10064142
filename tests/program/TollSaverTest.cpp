// The toll saver on a simulated line: an owner calling in hears Parlowin answer
// after the second ring only while a message waits unheard.
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestWave.h"

#include <gtest/gtest.h>

namespace {

struct TollSaverCall {
    const char* settings; // appended to the calibrated settings
    qint64 firstAnsweredMs;
    qint64 secondAnsweredMs;
};

class TollSaverCalls : public ::testing::TestWithParam<TollSaverCall> {};

// Rings come 2000 ms apart from the offer on: the fourth is 6000 ms in, the
// second 2000 ms.
TEST_P(TollSaverCalls, TheSecondCallerHearsFewerRingsOnlyWhileAMessageWaits)
{
    const TollSaverCall& c = GetParam();
    ProgramFixture f;
    f.writeCalibratedSettings(1, 4);
    WriteAll(f.home.settingsFile(), ReadAll(f.home.settingsFile()) + c.settings);
    WriteTestWave(f.home.data() + "/Greeting.wav", 8000, 1, std::vector<std::int16_t>(8000, 0));
    // Call 1 finds no message waiting and leaves one; call 2 comes while it is
    // still unheard.
    const QString script = f.writeScenario("two.scn", "heard folder=heard\n"
                                                      "1000 0 ring count=10 interval=2000\n"
                                                      "10000 0 audio file=message.wav\n"
                                                      "22000 0 hangup\n"
                                                      "30000 0 ring count=10 interval=2000\n"
                                                      "45000 0 hangup\n"
                                                      "50000 quit\n");
    ASSERT_TRUE(f.start(script));
    ASSERT_TRUE(f.runUntilEnded());
    const QStringList recordings = f.recordings();
    ASSERT_FALSE(recordings.isEmpty());
    EXPECT_TRUE(recordings.front().startsWith(u'A')) << recordings.front().toStdString();

    const auto calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].at("connected"), c.firstAnsweredMs);
    EXPECT_EQ(calls[1].at("connected"), c.secondAnsweredMs);
}

INSTANTIATE_TEST_SUITE_P(Settings, TollSaverCalls,
                         ::testing::Values(TollSaverCall{"[Remote]\nTollSaver=1\n", 6000, 2000},
                                           TollSaverCall{"[Remote]\nTollSaver=0\n", 6000, 6000},
                                           TollSaverCall{"", 6000, 6000}));

} // namespace
