#pragma once

#include <QString>
#include <optional>

// How long a WAVE file plays, in ms, from its header alone: the data chunk's
// size over the format's average byte rate. A data chunk that claims more than
// the file holds (a recording cut short by a crash) counts what is there. No
// value for a file that cannot be read or is not a WAVE file with a byte rate.
std::optional<qint64> WaveLengthMs(const QString& path);
