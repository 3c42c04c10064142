#pragma once

#include "base/Result.h"
#include "rules/BlockAction.h"
#include "rules/CallerLists.h"

#include <QDate>
#include <QString>
#include <functional>

struct Core;

// Screens each call once its caller identity is known, against the block and
// allow lists, and keeps the count of calls blocked today.
class CallBlocking {
public:
    CallBlocking(Core& core, CallerLists& lists);

    // Start-up: reads both lists and counts the calls today's journal already
    // holds as blocked. What a reading of a list finds wrong, now or when a change
    // reads it again, is journaled: one line a file.
    void Load();

    // Line n's caller is known: true when the call is blocked, which is then
    // journaled, marked on the line and handled as the setting says.
    bool Screen(int n, const CallerIdentity& caller, bool inPhoneBook);

    // "Block" from a window: the caller with this number, and no other, joins the
    // block list (ExactPatternFor; "UNKNOWN" as "withheld"), with a note saying
    // when; the journal says so, or why not.
    Result BlockNumber(const QString& number);

    int blockedToday() const;
    // Told the new count after each blocked call and when a new day starts it anew.
    std::function<void(int count)> onCountChanged;

private:
    Core& m_core;
    CallerLists& m_lists;
    int m_count = 0;
    QDate m_countDate;
};
