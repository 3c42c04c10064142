#pragma once

#include <cstdio>

class SettingsStore;

// `parlowin --remote-pin`: the first line of `in` (without its line end) of 6
// to 12 digits becomes the PIN of remote access, stored as its hash; an empty
// line clears it and turns remote access off. The answer, or why not, goes to
// `out`, never the PIN. From a terminal the typed line is not echoed. Returns
// the process's exit status: 0 when stored or cleared.
int RunRemotePinCommand(SettingsStore& settings, std::FILE* in, std::FILE* out);
