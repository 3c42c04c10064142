/*
 * Declares one object that holds both the modem side of a call (command line, hook, voice stream,
 * codecs) and the line side (rings, caller identity, dialling, far-end audio). main.cpp fills
 * EmulatorOptions from the command line, constructs the emulator from it and returns the value of
 * run() as the exit status.
 */
#pragma once

#include "telephony/modem/VoiceCoding.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct EmulatorOptions {
    std::string link;
    // main.cpp accepts "usr" or "conexant" and exits with 2 on anything else before an emulator
    // exists; the struct itself does not check.
    std::string family = "usr";
    bool errorOptional = false;
    bool garbage = false;
    bool unformattedCid = false;
    bool falseDialTone = false;
    bool stuckOffHook = false;
    bool stuckReceive = false;
    std::string audioFile;
    std::string heardFile;
    // Stays at -1 unless --format gives a number.
    int onlyFormat = -1;
};

// One voice modem and its telephone line, in real time, on a pseudo-terminal.
class ModemEmulator {
public:
    explicit ModemEmulator(EmulatorOptions options);
    ~ModemEmulator();
    int run();

private:
    struct Format {
        int id;
        const char* name;
        int bits;
        VoiceCoding coding;
    };

    bool openTerminal();
    void closeTerminal();
    void send(const std::string& bytes);
    void result(const char* text);
    void log(const std::string& text);

    void fromHost(const char* data, long size);
    void commandByte(char c);
    void execute(const std::string& line);
    bool executeOne(const std::string& cmd); // false: ERROR
    void order(const std::string& line);

    void tick();
    void watchDtr();
    void streamAudio(std::int64_t now);
    void endStreams(const char* resultText);
    void onHook();
    void writeHeard();

    std::vector<Format> formats() const;
    std::int16_t farSample();

    EmulatorOptions m_o;
    int m_master = -1;
    int m_slave = -1;
    bool m_unplugged = false;
    bool m_quit = false;
    bool m_dtrLow = false;

    // Modem state.
    bool m_echo = true;
    int m_class = 0;
    bool m_offHook = false;
    int m_format = 1;
    VoiceCoding m_coding = VoiceCoding::Linear8Unsigned;
    bool m_cidOn = false;
    std::string m_cmd;
    // One enum for both directions, so the state can say receiving or transmitting but not both at
    // once.
    enum class Stream { None, Rx, Tx } m_stream = Stream::None;
    bool m_dlePending = false;
    bool m_stalled = false;
    std::int64_t m_streamStart = 0;
    std::int64_t m_samplesSent = 0;
    std::int64_t m_txSamples = 0;
    std::int64_t m_okAt = -1; // when the end of transmit is answered
    VoiceDecoder m_txDecoder;
    VoiceEncoder m_rxEncoder;

    // Line state.
    int m_ringsLeft = 0;
    int m_ringInterval = 0;
    int m_ringNumber = 0;
    // Starts at -1 as m_cidAt, m_dialDue and m_nextGarbage do, which keeps a time that has not
    // been set distinct from time 0.
    std::int64_t m_nextRing = -1;
    std::int64_t m_cidAt = -1;
    std::string m_cidNumber, m_cidName;
    // Each entry holds the time first and the code second.
    std::deque<std::pair<std::int64_t, std::string>> m_pendingEvents; // DLE codes at times
    std::string m_dialOutcome = "answer";
    std::int64_t m_dialDue = -1;
    std::string m_dialResult;

    std::vector<std::int16_t> m_farAudio;
    std::size_t m_farPos = 0;
    std::vector<std::int16_t> m_heard;
    std::int64_t m_nextGarbage = -1;
    std::string m_stdinLine;
};
