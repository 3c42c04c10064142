#pragma once

#include "base/Result.h"
#include "rules/GreetingChooser.h"
#include "rules/GreetingRules.h"

#include <QString>
#include <QStringList>
#include <vector>

struct Core;

// One greeting file of the data folder as Setup's greeting page lists it.
struct GreetingEntry {
    QString file;
    QString role; // who hears it ("a caller you know", "away", "by the clock, line 2 ...")
    GreetingFileState state = GreetingFileState::Missing;
};

// Setup's greeting page without its window: every greeting a caller may hear
// (Greeting, Known, Withheld, Away, and each file of Greetings.txt), which one
// plays now for each kind of caller and why, whether the owner has recorded any
// of them, and the rules of Greetings.txt, edited line by line. UI thread.
class GreetingsPage {
public:
    GreetingsPage(Core& core, const GreetingChooser& chooser);

    std::vector<GreetingEntry> entries() const;
    // "GreetingKnown.wav (a caller you know)", for such a caller now.
    QString nowPlays(const GreetingCaller& caller) const;
    // Any listed greeting plays: otherwise callers hear the built-in one (or nothing).
    bool hasOwnGreeting() const;
    // Deletes a listed greeting's file; anything else is refused.
    Result remove(const QString& file);

    // The lines of Greetings.txt that are rules, in file order.
    std::vector<GreetingClockRule> clockRules() const;
    // Appends a rule; the file is rewritten whole, atomically.
    Result addClockRule(const GreetingClockRule& rule);
    // Removes the rule at `index` of clockRules(); lines that are no rules stay.
    Result removeClockRule(int index);

private:
    QByteArray readRules() const;

    Core& m_core;
    const GreetingChooser& m_chooser;
};
