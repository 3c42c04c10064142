/*
 * Reads and writes the retention periods and decides which catalogue rows are due under them.
 * SelectForRetention touches neither disk nor catalogue: it works on the rows, time and lists it
 * is given, first dropping what must stay, then testing each remaining row's age with Older.
 */
#include "records/RetentionRules.h"

#include "base/SettingsStore.h"

namespace {

const QString kSection = QStringLiteral("Retention");
const QString kConversations = QStringLiteral("Conversations");
const QString kMessages = QStringLiteral("Messages");
const QString kDeleted = QStringLiteral("Deleted");

// 64 bits wide, so that the product in Older is too: 30 days are 2,592,000,000 ms, more than a
// 32-bit int holds.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// A missing key reads as the fallback's own text. " 14 " gives 14, while "-5" and "x" give the
// fallback.
int Days(const SettingsStore& settings, const QString& key, int fallback)
{
    bool ok = false;
    const int days =
        settings.ReadSetting(kSection, key, QString::number(fallback)).trimmed().toInt(&ok);
    return ok && days >= 0 ? days : fallback;
}

// Older than `days` whole days at `now`; never for a rule of 0 or a time not known.
bool Older(const QDateTime& t, const QDateTime& now, int days)
{
    // The comparison is strict and counts elapsed time: under a rule of 30, a time exactly 30
    // times 24 hours back is not yet older.
    return days > 0 && t.isValid() &&
           now.toMSecsSinceEpoch() - t.toMSecsSinceEpoch() > days * kDayMs;
}

} // namespace

RetentionRules ReadRetentionRules(const SettingsStore& settings)
{
    RetentionRules rules;
    rules.conversationDays = Days(settings, kConversations, 0);
    rules.messageDays = Days(settings, kMessages, 0);
    rules.deletedDays = Days(settings, kDeleted, RetentionRules::kDefaultDeletedDays);
    return rules;
}

void WriteRetentionRules(SettingsStore& settings, const RetentionRules& rules)
{
    settings.beginBatch();
    settings.SaveConfig(kSection, kConversations, QString::number(rules.conversationDays));
    settings.SaveConfig(kSection, kMessages, QString::number(rules.messageDays));
    settings.SaveConfig(kSection, kDeleted, QString::number(rules.deletedDays));
    settings.endBatch();
}

bool IsUnheardMessage(const CallRow& row, const ListedNames& listed)
{
    if (row.kind != QStringLiteral("A"))
        return false;
    // The unread list wins over a hearing noted in the row.
    if (listed.unheard.contains(row.file))
        return true;
    return !row.heard.isValid() && !listed.recent.contains(row.file);
}

std::vector<RetentionPick> SelectForRetention(const std::vector<CallRow>& rows,
                                              const QDateTime& now, const RetentionRules& rules,
                                              const ListedNames& listed)
{
    std::vector<RetentionPick> picks;
    for (const CallRow& row : rows) {
        if (row.file.isEmpty() || row.deleted.isValid() || row.kept ||
            row.recording == QStringLiteral("recording") || IsUnheardMessage(row, listed))
            continue;
        const bool message = row.kind == QStringLiteral("A");
        const bool conversation =
            row.kind == QStringLiteral("M") || row.kind == QStringLiteral("O");
        // A recording that its kind's rule spares can still fall to the rule for deleted entries:
        // with Messages 0 and Deleted 30, a heard message unlisted 31 days ago is picked as
        // Deleted.
        RetentionReason why;
        if (message && Older(row.started, now, rules.messageDays))
            why = RetentionReason::Message;
        else if (conversation && Older(row.started, now, rules.conversationDays))
            why = RetentionReason::Conversation;
        else if (Older(row.unlisted, now, rules.deletedDays))
            why = RetentionReason::Deleted;
        else
            continue;
        picks.push_back({row.id, row.folder + row.file, why});
    }
    return picks;
}
