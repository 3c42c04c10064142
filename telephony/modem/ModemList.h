#pragma once

#include "telephony/TelephonyFactory.h"

#include <cstdio>

// `parlowin --modems`: asks every port of the choice (the ports of the settings,
// or the serial ports of the machine) and prints what answered and why the rest
// were passed over. Returns 0 when at least one voice modem answered, else 1.
int PrintModemList(const TelephonyChoice& choice, std::FILE* out);
