#pragma once

// The parts of SipLines shared by its line half and its audio half.

#include "telephony/sip/SipLines.h"

struct SipLines::WaveIn {
    int device = 0;
    WaveCallbackFn callback;
    std::deque<WaveHeader*> queue;
    bool started = false;
};

struct SipLines::WaveOut {
    int device = 0;
    WaveFormat format;
    WaveCallbackFn callback;
};
