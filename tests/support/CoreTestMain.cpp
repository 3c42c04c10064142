#include "base/Hook.h"
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A call into a hook nothing was installed in is a joint the test forgot (or
    // the program lacks): never a silent no-op.
    SetMissingHookReporter(
        [](const char* name) { ADD_FAILURE() << "nothing is installed for " << name; });
    return RUN_ALL_TESTS();
}
