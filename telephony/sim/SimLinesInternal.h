#pragma once

// The parts of SimLines shared by its line half and its audio half.

#include "telephony/sim/SimLines.h"

struct SimLines::Device {
    SimDeviceConfig config;
    std::uint32_t hLine = 0; // 0 while closed
    std::uint32_t instance = 0;
    std::uint32_t lineStates = 0; // from lineSetStatusMessages
    std::uint32_t currentCall = 0;
    std::uint32_t lastCall = 0;
    bool waveInInUse = false;
    bool waveOutInUse = false;

    // Far-end settings given before the call they belong to.
    struct CallerId {
        QString number, name;
        std::optional<std::uint32_t> flags;
    };
    std::optional<CallerId> pendingCallerId;
    std::shared_ptr<const std::vector<std::int16_t>> pendingAudio;
    std::optional<SimOutgoing> nextOutgoing;
};

struct SimLines::WaveIn {
    int device = -1; // -1: the mapper, on no line
    WaveCallbackFn callback;
    std::deque<WaveHeader*> queue;
    bool started = false;
    // Line-time sample index (clock ms x 8) of the next sample the device takes.
    std::int64_t cursor = 0;
    OneShot fill; // the front buffer coming back full
};

struct SimLines::WaveOut {
    int device = -1;
    WaveFormat format;
    WaveCallbackFn callback;
    struct Playing {
        WaveHeader* header = nullptr;
        std::vector<std::int16_t> pcm; // already in the line format
        std::int64_t durationMs = 0;
    };
    std::deque<Playing> queue;
    std::int64_t headStartMs = 0;
    OneShot play; // the front buffer done playing
};
