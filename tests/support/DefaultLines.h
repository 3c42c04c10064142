#pragma once

#include "telephony/TelephonyFactory.h"

class Clock;

// The lines a run without a scenario gets: the default simulated voice line.
// A backend that cannot be made fails the test that asked for it.
TelephonyBackend DefaultLines(Clock& clock);
