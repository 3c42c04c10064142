#pragma once

#include "tests/support/DemoFiles.h"
#include "tests/support/HomeFiles.h"

#include <QString>
#include <cstdint>
#include <vector>

// A recording set against what the far end of its call said, both decoded
// independently: the recording through libavcodec's TrueSpeech decoder.
struct FarEndMatch {
    int lag = 0;
    double segmentalSnrDb = 0;
    double snrDb = 0;
    double decodedMs = 0;
    // Decoded length less the time the far end spoke; negative when speech is lost.
    double durationErrorMs = 0;
};

// The far end speaks `speech` from its audio step or the connection, whichever
// is later, until it hangs up. Prints the figures.
FarEndMatch CompareWithFarEnd(const QString& recording, const std::vector<std::int16_t>& speech,
                              const HeardCall& call);
// Faithful: about the pipeline's measured quality, no speech lost beyond one
// leftover block and the reset's delay, and no endless overrun.
void ExpectFaithful(const FarEndMatch& m);

// An audio file (DemoFile), decoded to 8 kHz mono.
std::vector<std::int16_t> DecodeSource(const QString& path);
// The call of `calls` that rang on `line`, or null.
const HeardCall* CallOnLine(const std::vector<HeardCall>& calls, int line);
