#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// The demonstration's audio files in the sources (demo/), which the tests, the
// soak and the kill test play as the far ends of their calls.

// The path of the file `name` in demo/.
QString DemoFile(const char* name);

// The same path quoted, as a scenario's file= takes it.
QByteArray ScenarioDemoFile(const char* name);

// The demonstration caller's speech (8 kHz mono), repeated to fill `seconds`:
// a long recording made of real speech. Empty when it cannot be read.
std::vector<std::int16_t> LoopedDemoSpeech(int seconds);
