#pragma once

#include <QString>

// Who is calling, as caller identity gave it: the number and name ("UNKNOWN"
// when the line sent none) and, for a call without a number, why.
struct CallerIdentity {
    enum class Absence { None, Withheld, OutOfArea };
    QString number;
    QString name;
    Absence absence = Absence::None;
};

// One pattern of the block or allow list, read as a person writes it:
//  - a number, blanks and dashes ignored ("555-0123");
//  - a prefix ending in "*" ("1900*"), "?" standing for one digit ("55501??");
//  - the words "withheld" (also "private", "anonymous") or "out of area" (also
//    "unavailable") for a call that came without a number for that reason;
//  - `number "..."`: exactly the caller number between the quotes, character
//    for character, with no wildcard (a SIP user name such as "alice", a "*");
//  - anything else is a name, matched against the caller's name without regard
//    to case, "*" and "?" as wildcards.
enum class PatternKind { Invalid, Number, Withheld, OutOfArea, Exact, Name };
PatternKind KindOfPattern(const QString& pattern);

// Whether `pattern` matches the caller. An invalid pattern matches nobody, and
// a number pattern never matches "UNKNOWN".
bool PatternMatches(const QString& pattern, const CallerIdentity& caller);

// A number as patterns compare it: blanks and dashes gone.
QString PlainNumber(const QString& number);

// The pattern that matches the caller with this number and nobody else, as
// "Block" adds it: "withheld" for "UNKNOWN" (a call without a number), the
// number itself when it reads as a number without wildcards, else
// `number "..."`.
QString ExactPatternFor(const QString& number);
