#pragma once

#include "base/LineTable.h"
#include "rules/GreetingRules.h"

#include <QHash>
#include <QString>
#include <array>
#include <functional>

struct Core;

// Whether the file at `path` can be played as a greeting: there, not empty, a
// WAVE file with sound in it.
GreetingFileState GreetingFileStateOf(const QString& path);

// What the greeting choice is told of a caller.
struct GreetingCaller {
    bool known = false;
    bool withheld = false;
};

// The greeting choice of the running program: the facts gathered from the
// settings ([Greetings] AwayUntil and AnnounceOnly), Greetings.txt (read at each
// choice, so an edit counts from the next call), the data folder's files and the
// caller, and the journal told once of each file passed over and of each
// call's greeting.
class GreetingChooser {
public:
    struct Host {
        // In the phone book or on the allow list.
        std::function<bool(const QString& number)> knownCaller;
        // The built-in greeting in the interface language; empty when none ships.
        std::function<QString()> builtInGreeting;
    };
    GreetingChooser(Core& core, Host host);

    // The facts as they stand now for such a caller; `skippedLines`, when
    // given, gets the lines of Greetings.txt that are no rules.
    GreetingFacts factsNow(const GreetingCaller& caller, QList<int>* skippedLines = nullptr) const;
    // The choice for such a caller now, without a word to the journal.
    GreetingChoice chooseNow(const GreetingCaller& caller) const;
    // The full path of a chosen file; empty for none.
    QString pathOf(const GreetingChoice& choice) const;
    // The catalogue's and journal's name for a choice: the bare file name,
    // "built-in", or empty for none.
    static QString nameOf(const GreetingChoice& choice);
    // Why, in the interface language ("away", "a caller you know", ...).
    QString reasonText(const GreetingChoice& choice) const;
    QString stateText(GreetingFileState state) const;

    struct LineGreeting {
        QString path; // empty: nothing to play
        QString name; // as nameOf
        bool announceOnly = false;
    };
    // The answered call on `line` is about to be greeted: chooses for its
    // caller, journals the choice and the files passed over, and marks the
    // line when the call ends after its greeting.
    LineGreeting chooseForLine(int line);

private:
    void reportSkips(const GreetingChoice& choice);

    Core& m_core;
    Host m_host;
    // Each file's state the journal last told, so a file that stays missing
    // is named once, and again only once it has changed.
    QHash<QString, GreetingFileState> m_reported;
    // The lines of Greetings.txt last named as no rules.
    QList<int> m_reportedRuleLines;
};
