#pragma once

#include <cstdio>

class SettingsStore;

// `parlowin --web-password`: the first line of `in` (without its line end)
// becomes the web pages' password, stored as its hash; the answer, or why not,
// goes to `out`. From a terminal the typed line is not echoed. Returns the
// process's exit status: 0 when stored.
int RunWebPasswordCommand(SettingsStore& settings, std::FILE* in, std::FILE* out);
