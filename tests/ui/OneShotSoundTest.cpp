// The one-shot sound never blocks and never complains: a missing file, a file
// that is no sound and a real prompt all return at once, with or without a
// sound server (none runs in the window tests).
#include "playback/gui/QtOneShotSound.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/TempHome.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(QtOneShotSound, ReturnsAtOnceAndPlaysNothingItCannot)
{
    TempHome home;
    WriteAll(home.data() + "/02.wav", "RIFF this is no sound");
    QtOneShotSound sound;
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : {home.data() + "/01.wav", home.data() + "/02.wav", home.data(),
                                DemoFile("message.wav"), QString()})
        sound.play(path);
    // Eight seconds of prompt are not waited for.
    EXPECT_LT(timer.elapsed(), 3000);
}
