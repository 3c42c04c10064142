// The retention rules through the assembled program on the fake clock: a folder
// of recordings spread over two years, some heard, some kept, some deleted from
// the lists, cleared at start-up and then once a day, and never an unheard or
// kept one.
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestWave.h"

#include "base/SettingsStore.h"
#include "records/Catalogue.h"
#include "records/RetentionRules.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QDateTime kFirstRun(QDate(2026, 6, 1), QTime(10, 0));
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

struct Made {
    QString name;
    QChar kind;
    int monthsOld = 0;
    QDateTime start;
};

// Three recordings a month for two years: a conversation picked up, one dialled,
// a message; each a second of sound.
std::vector<Made> MakeFolder(const QString& folder)
{
    QDir().mkpath(folder);
    std::vector<Made> made;
    const std::vector<std::int16_t> second(8000, 1000);
    for (int m = 0; m < 24; ++m) {
        const QDateTime day = kFirstRun.addMonths(-m).addDays(-3);
        int minute = 0;
        for (const QChar kind : {QChar(u'M'), QChar(u'O'), QChar(u'A')}) {
            const QDateTime start(day.date(), QTime(9, minute += 10));
            const QString name = kind + start.toString(QStringLiteral("yyyy-MM-dd~HH-mm-ss")) +
                                 QStringLiteral("~5550%1.wav").arg(m, 2, 10, QLatin1Char('0'));
            WriteTestWave(folder + name, 8000, 1, second);
            made.push_back({name, kind, m, start});
        }
    }
    return made;
}

const Made& Find(const std::vector<Made>& made, QChar kind, int monthsOld)
{
    for (const Made& r : made)
        if (r.kind == kind && r.monthsOld == monthsOld)
            return r;
    ADD_FAILURE() << "no such recording";
    return made.front();
}

std::vector<CallRow> Rows(const QString& file)
{
    Catalogue c;
    EXPECT_TRUE(c.open(file));
    CatalogueQuery all;
    all.withDeleted = true;
    all.limit = 1000;
    return c.search(all).value();
}

} // namespace

TEST(Retention, OldRecordingsGoAtStartUpAndDailyButNeverUnheardOrKeptOnes)
{
    ProgramFixture f(kFirstRun);
    f.writeCalibratedSettings();
    const QString folder = RecordingFolder(f.home) + u'/';
    const std::vector<Made> made = MakeFolder(folder);
    const Made& deletedFromList = Find(made, u'M', 1);
    const Made& listedUnheard = Find(made, u'A', 20);
    {
        SettingsStore settings(f.home.settingsFile(), f.home.data() + "/settings.txt");
        WriteRetentionRules(settings, RetentionRules{0, 0, 0});
        settings.WriteSetting("Data", "0", deletedFromList.name);
        settings.WriteSetting("DataUnread", "0", listedUnheard.name);
    }

    // A first run with every rule 0: nothing goes. The recent conversation is
    // deleted from its list; messages of even months are heard; three old ones kept.
    ASSERT_TRUE(f.start());
    EXPECT_EQ(f.recordings().size(), made.size()) << "nothing deleted when the rules are 0";
    RecordLists& lists = f.program->recording->lists;
    ASSERT_EQ(lists.lstLastTen(), QStringList{deletedFromList.name});
    lists.DeleteEntry(false, 0);
    Catalogue& catalogue = f.program->callRows->catalogue();
    for (const Made& r : made) {
        if (r.kind == u'A' && r.monthsOld % 2 == 0) {
            ASSERT_TRUE(catalogue.markHeard(catalogue.findFile(r.name).value()->id,
                                            r.start.addSecs(3600), "window"));
        }
    }
    const QStringList keptNames{Find(made, u'M', 23).name, Find(made, u'O', 13).name,
                                Find(made, u'A', 22).name};
    for (const QString& name : keptNames)
        ASSERT_TRUE(f.program->callRows->keep(name, true));
    EXPECT_TRUE(f.program->callRows->isKept(keptNames[0]));
    f.stop();

    // A month later, with rules: a year for conversations, half a year for
    // messages, 30 days for entries deleted from the lists.
    {
        SettingsStore settings(f.home.settingsFile(), f.home.data() + "/settings.txt");
        WriteRetentionRules(settings, RetentionRules{365, 180, 30});
    }
    f.clock.advance(31 * kDayMs);
    const QDateTime secondRun = f.clock.localNow();
    const auto due = [&](const Made& r, const QDateTime& now, int conversationDays) {
        const bool heard = r.kind != u'A' || (r.monthsOld % 2 == 0 && r.name != listedUnheard.name);
        if (!heard || keptNames.contains(r.name))
            return false;
        const qint64 age = r.start.msecsTo(now);
        if (r.kind == u'A')
            return age > 180 * kDayMs;
        return age > conversationDays * kDayMs || r.name == deletedFromList.name;
    };
    QStringList expected;
    qint64 freed = 0;
    int removed = 0;
    for (const Made& r : made) {
        if (due(r, secondRun, 365)) {
            ++removed;
            freed += QFileInfo(folder + r.name).size();
        } else {
            expected << r.name;
        }
    }
    ASSERT_GT(removed, 20);
    ASSERT_TRUE(f.start());
    expected.sort();
    EXPECT_EQ(f.recordings().join(u' ').toStdString(), expected.join(u' ').toStdString());
    for (const Made& r : made) {
        if (r.kind == u'A' && (r.monthsOld % 2 == 1 || r.name == listedUnheard.name)) {
            EXPECT_TRUE(QFileInfo::exists(folder + r.name)) << "unheard " << r.name.toStdString();
        }
    }
    for (const QString& name : keptNames)
        EXPECT_TRUE(QFileInfo::exists(folder + name)) << "kept " << name.toStdString();
    EXPECT_EQ(f.program->recording->lists.lstUnread(), QStringList{listedUnheard.name});
    const QStringList said = f.journal().filter("Recordings removed by the retention rules");
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral(": %1, space freed: %2 MB")
                                     .arg(removed)
                                     .arg(static_cast<double>(freed) / 1e6, 0, 'f', 1)))
        << said[0].toStdString();

    // The next day, with conversations kept 300 days: the daily run takes the
    // ones that rule now finds due, and the journal says so again.
    f.program->settings.WriteSetting("Retention", "Conversations", "300");
    f.clock.advance(kDayMs + 60000);
    QStringList after;
    for (const Made& r : made)
        if (!due(r, secondRun, 365) && !due(r, f.clock.localNow(), 300))
            after << r.name;
    after.sort();
    ASSERT_LT(after.size(), expected.size());
    EXPECT_EQ(f.recordings().join(u' ').toStdString(), after.join(u' ').toStdString());
    EXPECT_EQ(f.journal().filter("Recordings removed by the retention rules").size(), 2);
    f.stop();

    // Every removed recording's row is marked, by the rules; the others untouched.
    int marked = 0;
    for (const CallRow& row : Rows(f.home.data() + "/Parlowin.sqlite")) {
        const bool gone = !after.contains(row.file);
        EXPECT_EQ(row.deleted.isValid(), gone) << row.file.toStdString();
        if (gone) {
            EXPECT_EQ(row.deletedBy, QStringLiteral("retention"));
            ++marked;
        }
        if (row.file == deletedFromList.name) {
            EXPECT_EQ(row.unlisted, kFirstRun);
        }
    }
    EXPECT_EQ(marked, static_cast<int>(made.size()) - after.size());
}
