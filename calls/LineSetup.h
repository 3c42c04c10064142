#pragma once

#include "base/TelephonyService.h"

#include <cstdint>

struct Core;

// Bringing the telephony service up and opening the lines the user selected.
// Only line devices 0..3 are ever used; device n is line index n.

// Initialises the service with `LineCallback` as the receiver of every line and
// call event, and negotiates the highest API version over devices 0..3 into
// lineTable.lineApiVersion (0 when there is no device). Fills hLineApp and
// lineDeviceCount (at most 4).
//
// Returns the result of lineInitialize. On failure the critical box with text
// 1019 has been shown and the caller must end the process: the program cannot
// watch any line without the service.
[[nodiscard]] std::int32_t InitTapi(Core& core, LineCallbackFn lineCallback);

// Opens each line whose `Config`/`Line<n>` is exactly "1" with lineMediaMode(n),
// asks it for ring notifications and puts a line whose learnt intervals are
// incomplete into calibration mode. Every failure is shown in a box and start-up
// goes on: a line that fails to open stays closed (hLine 0).
void OpenLines(Core& core);

// True when the six learnt intervals of line n can drive the pickup timer. A 0
// means the calibration never finished; a negative value (a hand-edited
// setting) would give a timer that never fires, so it counts as missing too.
bool HasCompleteRingIntervals(const Core& core, int n);
