#pragma once

#include <QString>

// The soak's calls on the fake clock, as fast as the machine runs them: an hour
// of calls in a few minutes, for the memory figures only (lateness means nothing
// in test time). Every 10 s of test time it notes resident memory and the bytes
// the allocator holds in use, so growth per call shows apart from the
// allocator's own slack. Writes memory.csv into `out`; 0 when the heap in use
// stays within the soak's limit from minute 5.
int SoakInTestTime(int minutes, const QString& out);
