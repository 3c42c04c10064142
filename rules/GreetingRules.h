#pragma once

#include "rules/RingRules.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// Which greeting an answered caller hears, as a pure function of the time, what
// is known of the caller, the state of the greeting files and the settings.
// Away first, then the clock (Greetings.txt), then the caller's own greeting,
// then Greeting.wav, then the built-in one; a file that cannot be played is
// passed over for the next.

namespace greetingfiles {
inline const QString kDefault = QStringLiteral("Greeting.wav");
inline const QString kKnown = QStringLiteral("GreetingKnown.wav");
inline const QString kWithheld = QStringLiteral("GreetingWithheld.wav");
inline const QString kAway = QStringLiteral("GreetingAway.wav");
inline const QString kClockRules = QStringLiteral("Greetings.txt");
// What the catalogue and the journal call the greeting that ships with the program.
inline const QString kBuiltInName = QStringLiteral("built-in");
} // namespace greetingfiles

enum class GreetingFileState { Usable, Missing, Empty, NotWave };

// One line of Greetings.txt: "<file>,<hh:mm:ss>-<hh:mm:ss>,<weekday digits>",
// for example "Closed.wav,18:00:00-08:00:00,2,3,4,5,6". The times and weekdays
// are read and compared as a ring rule's (`when.rings` is unused).
struct GreetingClockRule {
    QString file;
    RingRule when;
};

struct GreetingClockRuleLoad {
    std::vector<GreetingClockRule> rules;
    QList<int> skippedLines; // 1-based numbers of lines that are not rules
};

// A rule names a bare file of the data folder: a name with a folder in it is
// no rule, nor is a line whose times are no times of day.
std::optional<GreetingClockRule> ParseGreetingClockRule(const QString& line);
GreetingClockRuleLoad ReadGreetingClockRules(const QByteArray& content);
QString FormatGreetingClockRule(const GreetingClockRule& rule);

// [Greetings] AwayUntil: "yyyy-mm-dd hh:mm" in local time, or "always".
struct AwaySetting {
    bool always = false;
    QDateTime until; // invalid when always or when the text is no such time
};
std::optional<AwaySetting> ParseAwayUntil(const QString& text);
QString FormatAwayUntil(const QDateTime& until);
// Away holds while the setting says "always" or names a moment still to come.
bool AwayIsOn(const QString& setting, const QDateTime& now);

enum class GreetingReason { Away, Clock, Known, Withheld, Default, BuiltIn, None };

struct GreetingFacts {
    QDateTime now; // local time
    QString awayUntil;
    std::vector<GreetingClockRule> clockRules;
    bool callerKnown = false;    // in the phone book or on the allow list
    bool callerWithheld = false; // no number came with the call
    QString builtIn;             // the built-in greeting's path; empty when there is none
    // The state of a file: a bare name of the data folder, or `builtIn`.
    std::function<GreetingFileState(const QString& file)> fileState;
};

struct GreetingSkip {
    QString file;
    GreetingFileState state = GreetingFileState::Missing;
};

struct GreetingChoice {
    QString file; // a bare name of the data folder, or the built-in path; empty for none
    GreetingReason reason = GreetingReason::None;
    int clockLine = -1; // with Clock: the index of the rule in clockRules
    // The files passed over on the way, in the order they were tried.
    std::vector<GreetingSkip> skipped;
};

GreetingChoice ChooseGreeting(const GreetingFacts& facts);

// [Greetings] AnnounceOnly: greetings after which the call is hung up, with no
// tone and no recording, separated by ";".
QStringList ParseAnnounceOnly(const QString& setting);

// What decides that a call hears its greeting and nothing more. Whatever else
// should end a call after its greeting joins here as one more fact.
struct AnnounceOnlyFacts {
    QString greeting;             // the chosen greeting's bare name; empty for none
    QStringList announceOnlyList; // as ParseAnnounceOnly gives it
};
bool IsAnnounceOnly(const AnnounceOnlyFacts& facts);
