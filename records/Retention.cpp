/*
 * Deletes recordings that have grown too old and keeps the catalogue and the record lists in step
 * with the disk. run() reads the rules, gathers the recording rows, lets SelectForRetention choose
 * among them, removes the files inside one catalogue transaction and clears the list entries last.
 * start() calls it at once and again from a daily timer.
 */
#include "records/Retention.h"

#include "base/Clock.h"
#include "base/Core.h"
#include "records/Catalogue.h"
#include "records/RecordLists.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kTextRemoved = 1550;
constexpr int kTextFreed = 1551;
constexpr int kPage = 1000;
const QString kByRetention = QStringLiteral("retention");

} // namespace

Retention::Retention(Core& core, Catalogue& catalogue, RecordLists& lists)
    : m_core(core), m_catalogue(catalogue), m_lists(lists)
{
}

// Defined here because the header only declares Timer, and unique_ptr needs the whole type to
// delete it.
Retention::~Retention() = default;

void Retention::start()
{
    (void)run();
    // A second start() reuses the timer made by the first.
    if (!m_daily) {
        m_daily = m_core.clock.createTimer([this] { (void)run(); });
        m_daily->setInterval(kDayMs);
    }
    m_daily->setEnabled(true);
}

Retention::Outcome Retention::run()
{
    Outcome outcome;
    const RetentionRules rules = ReadRetentionRules(m_core.settings);
    if (!m_catalogue.isOpen() ||
        (rules.conversationDays == 0 && rules.messageDays == 0 && rules.deletedDays == 0))
        return outcome;

    std::vector<CallRow> rows;
    // Every page is read before a row is marked, so marking cannot shift the offsets. 2300 rows
    // come as 1000, 1000 and 300; with exactly 2000 a third, empty page ends the loop.
    for (int offset = 0;; offset += kPage) {
        CatalogueQuery q;
        q.recordingsOnly = true;
        q.limit = kPage;
        q.offset = offset;
        ResultOr<std::vector<CallRow>> page = m_catalogue.search(q);
        if (!page)
            return outcome; // the catalogue's failures are journaled where it is written
        const bool last = static_cast<int>(page.value().size()) < kPage;
        for (CallRow& row : page.value())
            rows.push_back(std::move(row));
        if (last)
            break;
    }
    ListedNames listed;
    for (const QString& name : m_lists.lstLastTen())
        listed.recent.insert(name);
    for (const QString& name : m_lists.lstUnread())
        listed.unheard.insert(name);

    const QDateTime now = m_core.clock.localNow();
    const std::vector<RetentionPick> picks = SelectForRetention(rows, now, rules, listed);
    if (picks.empty())
        return outcome;
    QStringList names;
    // When no transaction can be opened, no file is touched.
    if (!m_catalogue.begin())
        return outcome;
    for (const RetentionPick& pick : picks) {
        const QFileInfo file(pick.path);
        if (file.exists()) {
            const qint64 size = file.size();
            // A file that cannot be removed now is tried again the next day.
            if (!QFile::remove(pick.path))
                continue;
            (void)m_catalogue.markDeleted(pick.id, now, kByRetention);
            ++outcome.removed;
            outcome.bytes += size;
        } else {
            (void)m_catalogue.markDeleted(pick.id, now); // it vanished meanwhile
        }
        // Removed and vanished files both get here; a file that could not be removed skipped this
        // line, so its list entries stay.
        names << file.fileName();
    }
    if (!m_catalogue.commit())
        m_catalogue.rollback();
    m_lists.RemoveMovedRecordings(names);
    if (outcome.removed > 0)
        m_core.LogStatus(QStringLiteral("%1 %2, %3 %4 MB")
                             .arg(m_core.LoadText(kTextRemoved))
                             .arg(outcome.removed)
                             .arg(m_core.LoadText(kTextFreed))
                             .arg(static_cast<double>(outcome.bytes) / 1e6, 0, 'f', 1));
    return outcome;
}
