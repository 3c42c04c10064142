#pragma once

#include <QByteArray>

constexpr int kSoakLines = 4;
constexpr int kSoakCallEveryMs = 30000;

// The soak's calls for `minutes` on kSoakLines simulated lines, as a scenario
// file; `calls` is how many it holds.
QByteArray SoakScenario(int minutes, int& calls);
