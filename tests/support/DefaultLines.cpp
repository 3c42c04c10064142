/*
 * Has the factory fill a backend, which is returned even when the expectation fails.
 */
#include "tests/support/DefaultLines.h"

#include <gtest/gtest.h>

TelephonyBackend DefaultLines(Clock& clock)
{
    TelephonyBackend lines;
    EXPECT_TRUE(CreateTelephonyBackend(clock, {}, lines));
    return lines;
}
