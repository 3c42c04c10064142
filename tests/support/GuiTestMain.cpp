#include "base/Hook.h"
#include "base/ProcessExit.h"
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Window tests never need a display; listing them at build time must work
    // without one too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int code = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        // A call into a hook nothing was installed in is a joint the test forgot (or
        // the program lacks): never a silent no-op.
        SetMissingHookReporter(
            [](const char* name) { ADD_FAILURE() << "nothing is installed for " << name; });
        code = RUN_ALL_TESTS();
    }
    // The sound tests leave Qt's PulseAudio connection to be torn down at exit.
    ExitSkippingLibraryTeardown(code);
}
