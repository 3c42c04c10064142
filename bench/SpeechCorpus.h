#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The speech the encoder is judged on, made at run time from what Debian ships: espeak-ng's
// English and Mandarin voices, codec2-examples' recorded speech, and a conversation put together
// from both. Every file is telephone-band filtered (300-3400 Hz), 8 kHz mono 16-bit, and brought
// to its own active-speech level between -30 and -10 dBFS, so the table covers quiet and loud
// lines alike.
struct CorpusFile {
    std::string name;
    double levelDbfs = 0; // RMS of the active speech, relative to a full-scale square wave
    std::vector<int16_t> samples;
};

// Empty with `error` set when espeak-ng, sox or the codec2 speech are missing.
std::vector<CorpusFile> makeSpeechCorpus(std::string& error);
