// Which recordings the retention rules take: a pure choice from the catalogue's
// rows, the record lists and the time.
#include "records/RetentionRules.h"
#include "base/SettingsStore.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2026, 6, 1), QTime(3, 0, 0));

CallRow Recording(qint64 id, const QString& kind, int daysOld)
{
    CallRow r;
    r.id = id;
    r.kind = kind;
    r.started = kNow.addDays(-daysOld);
    r.file = kind + QStringLiteral("%1.wav").arg(id);
    r.folder = QStringLiteral("/rec/");
    r.recording = QStringLiteral("written");
    r.heard = kind == u'A' ? r.started.addSecs(600) : QDateTime();
    return r;
}

} // namespace

TEST(RetentionRules, EachKindByItsOwnRuleNeverUnheardOrKept)
{
    struct Case {
        const char* what;
        CallRow row;
        RetentionRules rules;
        bool taken;
        RetentionReason why = RetentionReason::Conversation;
    };
    const RetentionRules none{0, 0, 0};
    const RetentionRules month{30, 90, 7};
    const auto with = [](CallRow r, auto change) {
        change(r);
        return r;
    };
    const std::vector<Case> cases{
        {"a rule of 0 keeps for ever", Recording(1, "M", 4000), none, false},
        {"conversation picked up, past its rule", Recording(2, "M", 31), month, true},
        {"dialled conversation, past its rule", Recording(3, "O", 31), month, true},
        {"conversation within its rule", Recording(4, "M", 29), month, false},
        {"heard message past its rule", Recording(5, "A", 91), month, true,
         RetentionReason::Message},
        {"heard message past the conversations' rule only", Recording(6, "A", 31), month, false},
        {"unheard message, however old",
         with(Recording(7, "A", 900), [](CallRow& r) { r.heard = QDateTime(); }), month, false},
        {"kept conversation", with(Recording(8, "M", 900), [](CallRow& r) { r.kept = true; }),
         month, false},
        {"kept message", with(Recording(9, "A", 900), [](CallRow& r) { r.kept = true; }), month,
         false},
        {"already deleted",
         with(Recording(10, "M", 900), [](CallRow& r) { r.deleted = kNow.addDays(-1); }), month,
         false},
        {"still being recorded",
         with(Recording(11, "M", 900), [](CallRow& r) { r.recording = "recording"; }), month,
         false},
        {"no file (too short)", with(Recording(12, "M", 900), [](CallRow& r) { r.file.clear(); }),
         month, false},
        {"deleted from the lists longer ago than its rule",
         with(Recording(13, "M", 10), [](CallRow& r) { r.unlisted = kNow.addDays(-8); }), month,
         true, RetentionReason::Deleted},
        {"deleted from the lists lately",
         with(Recording(14, "M", 10), [](CallRow& r) { r.unlisted = kNow.addDays(-6); }), month,
         false},
        {"deleted from the lists, rule 0 for those",
         with(Recording(15, "M", 10), [](CallRow& r) { r.unlisted = kNow.addDays(-600); }),
         RetentionRules{30, 90, 0}, false},
        {"deleted from the lists, unheard message",
         with(Recording(16, "A", 10),
              [](CallRow& r) {
                  r.heard = QDateTime();
                  r.unlisted = kNow.addDays(-60);
              }),
         month, false},
        {"deleted from the lists, kept",
         with(Recording(17, "O", 10),
              [](CallRow& r) {
                  r.kept = true;
                  r.unlisted = kNow.addDays(-60);
              }),
         month, false},
        {"a day past the rule is past it by a second",
         with(Recording(18, "M", 30), [](CallRow& r) { r.started = r.started.addSecs(-1); }), month,
         true},
        {"exactly on the rule's day is kept", Recording(19, "M", 30), month, false},
        {"a row of no known time", with(Recording(20, "M", 0), [](CallRow& r) { r.started = {}; }),
         month, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<RetentionPick> picks = SelectForRetention({c.row}, kNow, c.rules);
        ASSERT_EQ(picks.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(picks[0].id, c.row.id);
            EXPECT_EQ(picks[0].path, c.row.folder + c.row.file);
            EXPECT_EQ(picks[0].why, c.why);
        }
    }
}

TEST(RetentionRules, TheListsSayWhichMessagesAreUnheard)
{
    const RetentionRules rules{0, 30, 0};
    CallRow found = Recording(1, "A", 400); // found in the folder: no hearing noted
    found.heard = QDateTime();
    found.recording = QStringLiteral("found");
    CallRow waiting = Recording(2, "A", 400); // heard, yet back in the unheard list
    struct Case {
        const char* what;
        ListedNames listed;
        std::vector<qint64> taken;
    };
    const std::vector<Case> cases{
        {"in neither list", {}, {2}},
        {"the found one in the recent list", {{found.file}, {}}, {1, 2}},
        {"the heard one in the unheard list", {{found.file}, {waiting.file}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<qint64> taken;
        for (const RetentionPick& p : SelectForRetention({found, waiting}, kNow, rules, c.listed))
            taken.push_back(p.id);
        EXPECT_EQ(taken, c.taken);
    }
}

TEST(RetentionRules, StoredUnderRetentionWithDefaultsForWhatIsMissingOrWrong)
{
    TempHome home;
    SettingsStore settings(home.settingsFile(), home.data() + "/settings.txt");
    EXPECT_EQ(ReadRetentionRules(settings), (RetentionRules{0, 0, 30}));
    WriteRetentionRules(settings, RetentionRules{365, 90, 7});
    SettingsStore again(home.settingsFile(), home.data() + "/settings.txt");
    EXPECT_EQ(ReadRetentionRules(again), (RetentionRules{365, 90, 7}));
    EXPECT_EQ(again.ReadSetting("Retention", "Conversations"), "365");
    again.WriteSetting("Retention", "Conversations", "-3");
    again.WriteSetting("Retention", "Messages", "many");
    again.WriteSetting("Retention", "Deleted", "0");
    EXPECT_EQ(ReadRetentionRules(again), (RetentionRules{0, 0, 0}));
}
