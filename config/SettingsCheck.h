#pragma once

#include <QStringList>
#include <cstdint>

class SettingsStore;

// The values of [Config] that the program reads as numbers, checked once at
// start-up. A hand-edited "Rings=four" reads as 0 (never answered by count):
// the program runs on what such a value reads as, and the user is told which
// value it is and what it reads as.
// One text per value found wrong, e.g. "Rings=four is not a number; it reads
// as 0"; none for values that are absent or empty.
[[nodiscard]] QStringList CheckSettingsNumbers(const SettingsStore& settings);

// The longest recording in seconds from the stored "Time" (the message length
// plus 15 s), read by its leading number ("300abc" is 300): 195 when that is
// 15 or less (empty, not a number, negative), which would stop every
// recording as soon as it starts.
[[nodiscard]] std::int32_t MaxRecordSeconds(const QString& stored);
