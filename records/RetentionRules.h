#pragma once

#include "records/Catalogue.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <vector>

class SettingsStore;

// How long recordings are kept, in days; 0 keeps them for ever. Settings
// section "Retention": `Conversations` (kinds M and O), `Messages` (kind A),
// `Deleted` (recordings whose entry was deleted from the lists, counted from
// that deletion).
struct RetentionRules {
    static constexpr int kDefaultDeletedDays = 30;
    int conversationDays = 0;
    int messageDays = 0;
    int deletedDays = kDefaultDeletedDays;

    bool operator==(const RetentionRules&) const = default;
};

// Missing, negative or unreadable values read as their default.
RetentionRules ReadRetentionRules(const SettingsStore& settings);
void WriteRetentionRules(SettingsStore& settings, const RetentionRules& rules);

// What the record lists hold, which the catalogue may not know yet (a message
// found in the folder has no hearing noted).
struct ListedNames {
    QSet<QString> recent;  // lstLastTen: heard messages among them
    QSet<QString> unheard; // lstUnread
};

// An unheard message: kind A, in the unheard list or heard nowhere that is known.
bool IsUnheardMessage(const CallRow& row, const ListedNames& listed);

enum class RetentionReason { Conversation, Message, Deleted };

struct RetentionPick {
    qint64 id = 0;
    QString path; // folder + file
    RetentionReason why = RetentionReason::Conversation;
};

// The recordings among `rows` that their rule says are due at `now`: a file
// that is still there as far as the row knows (not deleted, not being
// recorded), older than its kind's rule, or deleted from the lists longer ago
// than the rule for those. Never an unheard message, never a kept recording.
// In the order of `rows`.
std::vector<RetentionPick> SelectForRetention(const std::vector<CallRow>& rows,
                                              const QDateTime& now, const RetentionRules& rules,
                                              const ListedNames& listed = {});
