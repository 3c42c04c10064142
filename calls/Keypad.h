#pragma once

#include "base/Clock.h"
#include "base/LineTable.h"

#include <QChar>
#include <array>
#include <cstdint>
#include <memory>

struct Core;
class RemoteSessions;

// The keypad menu of a connected call. Keys are gathered per line from the
// first key on; the line's `timTollSaver` ticks every 800 ms and, at its fourth
// tick after the last key (2.4 to 3.2 s after it, depending on where the key
// fell in the rhythm), the gathered keys run as one command:
//
//   "1".."4"  the prompt 01.wav..04.wav of the data folder plays on the
//             computer's sound output (PlayOneShotSound), "Line<n>Calling 0<k>"
//   "*"       nothing at all
//   "#"       the recording ends (recording 0, wave-in reset) and the call is
//             dropped 500 ms later; "#End of Recording"
//   "*"+PIN   the owner's login (RemoteSessions), journaled without the keys
//   other     journaled as "[ " + keys + " ]", the empty entry included (a key
//             just before the caller hung up: the disconnect empties the keys
//             but the timer still runs out)
//
// Once the owner is logged in on a call, its keys go to the owner's session at
// once. A "*" heard within half a second of the line's own "*" tone is that tone.
class Keypad {
public:
    static constexpr int kTickMs = 800;
    static constexpr int kIdleTicks = 4;
    // The tone lasts 250 ms; its echo comes during it or just after.
    static constexpr std::int64_t kOwnToneMs = 500;

    explicit Keypad(Core& core);
    ~Keypad();
    Keypad(const Keypad&) = delete;
    Keypad& operator=(const Keypad&) = delete;

    // A LINE_MONITORDIGITS key for line n (the call's line is already found).
    // A running timer is not restarted: it keeps the rhythm of the entry's first key.
    void OnDigit(int n, QChar key);
    Timer& timTollSaver(int n) { return *m_timTollSaver[static_cast<std::size_t>(n)]; }
    void timTollSaver_Timer(int n);
    // The command table applied to digits(n).
    void RunKeypadCommand(int n);

    // Installs core.hooks.OnDigit.
    void InstallHooks();
    // The owner's calls, when the assembly has them.
    void setRemote(RemoteSessions* remote) { m_remote = remote; }

private:
    Core& m_core;
    RemoteSessions* m_remote = nullptr;
    // The entry in hand began with a "*" taken for the line's own tone. An
    // owner quick off the mark may have pressed it: what follows could be the PIN.
    std::array<bool, kLineCount> m_afterOwnStar{};
    std::array<std::unique_ptr<Timer>, kLineCount> m_timTollSaver;
};
