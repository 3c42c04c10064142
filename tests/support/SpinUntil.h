#pragma once

#include <functional>

// Runs the event loop until `done` holds or `timeoutMs` passes.
bool SpinUntil(const std::function<bool()>& done, int timeoutMs);
