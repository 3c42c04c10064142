#pragma once

// The parts of ModemLines shared by its line half and its audio half.

#include "telephony/modem/ModemLines.h"

struct ModemLines::WaveIn {
    int device = 0;
    WaveCallbackFn callback;
    std::deque<WaveHeader*> queue;
    bool started = false;
};

struct ModemLines::WaveOut {
    int device = 0;
    WaveFormat format;
    WaveCallbackFn callback;
};
