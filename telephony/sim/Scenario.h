#pragma once

#include "base/ResultOr.h"
#include "telephony/sim/SimLines.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A scripted run of the simulated lines. Plain text, one item per line, fields
// separated by blanks; a field that starts with `#` (outside quotes) starts a
// comment, so `keys digits=1#` keeps its "#". A value with blanks is written in
// double quotes (name="Front desk"); a value cannot hold a double quote itself.
//
//   device <index> name="<line name>" modes=<decimal> [version=<api version>]
//   device none                                   (no line devices at all)
//   fail op=<operation> result=<negative> [device=<index>] [times=<n>]
//   heard folder=<folder, relative to the scenario file>
//                                   (saves each call's far-end record there:
//                                    SimHeardRecord.h)
//   <at_ms> <line> ring count=<n> interval=<ms>
//   <at_ms> <line> callerid number=<text> [name=<text>] [flags=<decimal>]
//   <at_ms> <line> pickup
//   <at_ms> <line> audio file=<WAVE file, relative to the scenario file>
//   <at_ms> <line> keys digits=<0-9*#A-D> [gap=<ms>]
//   <at_ms> <line> hangup
//   <at_ms> <line> answer after=<ms>     (the far end of the next outgoing call answers)
//   <at_ms> <line> busy [after=<ms>]     (... is busy: LINECALLSTATE_BUSY, default 1000 ms)
//   <at_ms> <line> noanswer [after=<ms>] (... never answers; with `after`, the line
//                                         reports DISCONNECTED for want of an answer
//                                         that long after the dial, as a network
//                                         gives up)
//   <at_ms> <line> dial number=<text>    (the person at the computer dials the
//                                         number from the dial-out window on this line)
//   <at_ms> <line> drop                  (... presses the dial-out window's Drop Call
//                                         with this line chosen; while a call is
//                                         being dialled the choice is locked and
//                                         Drop ends that call)
//   <at_ms> quit                         (presses Exit)
//
// `at_ms` counts from the start of the run. Without `device` lines the default
// simulated devices are used. Devices missing between declared indexes have no
// name. Audio files are decoded when the scenario is read, so a bad file is
// reported before the run starts.

struct ScenarioEvent {
    enum class Kind {
        Ring,
        CallerId,
        Pickup,
        Audio,
        Keys,
        Hangup,
        Answer,
        Busy,
        NoAnswer,
        Quit,
        Dial,
        Drop
    };
    Kind kind = Kind::Quit;
    int lineNumber = 0; // in the scenario file, for messages
    std::int64_t atMs = 0;
    int line = -1; // device index; -1 for quit
    int count = 0;
    int intervalMs = 0;
    int afterMs = 0;
    int gapMs = SimLines::kDefaultKeyGapMs;
    QString number, name, digits, path;
    std::optional<std::uint32_t> flags;
    std::shared_ptr<const std::vector<std::int16_t>> audio;
};

struct ScenarioFailure {
    QString operation;
    std::int32_t result = 0;
    int device = -1;
    int times = -1;
};

struct Scenario {
    std::vector<SimDeviceConfig> devices; // the default devices unless the file names some
    std::vector<ScenarioFailure> failures;
    std::vector<ScenarioEvent> events; // in file order
    QString heardFolder;               // absolute; empty: far-end records are not saved
};

struct ScenarioError {
    int lineNumber = 0; // 0: the file itself
    QString message;
};

// Parses scenario text; relative audio paths are taken from `baseFolder`.
// False with `error` set at the first fault.
[[nodiscard]] bool ParseScenario(const QString& text, const QString& baseFolder, Scenario& scenario,
                                 ScenarioError& error);

// Reads and parses a scenario file. A failure's reason is one line for standard
// error: "<path>:<line>: <message>".
ResultOr<Scenario> LoadScenario(const QString& path);
