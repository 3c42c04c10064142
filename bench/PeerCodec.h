#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A speech codec of FFmpeg's, run encoder then decoder, for side-by-side figures.
struct PeerCodecResult {
    bool available = false;
    std::string error;
    std::vector<int16_t> decoded;
    double encodeSeconds = 0; // encoder only, thread CPU time, excluding setup
    int frameSamples = 0;
};

// `encoderName` as FFmpeg knows it ("g723_1", "libgsm_ms"); bitRate 0 keeps the default.
PeerCodecResult runPeerCodec(const std::string& encoderName, int bitRate,
                             const std::vector<int16_t>& samples);
