#pragma once

class SettingsStore;

// The toll saver ([Remote] TollSaver=1): with messages waiting unheard the call
// is answered after the second ring, otherwise after the rings set, so an owner
// calling in from afar hears by the third ring whether anything came and can
// hang up before the call costs anything.
bool ReadTollSaver(const SettingsStore& settings);
void WriteTollSaver(SettingsStore& settings, bool on);

constexpr int kTollSaverRings = 2;

// The rings to answer after, given those the setting and the ring rules chose.
// Fewer rings than two stay as they are, and so does 0 (never answer by count).
int TollSaverRings(int rings, bool tollSaver, int unheardMessages);
