/*
 * Compares the catalogue with the journal and with the recordings on disk after a run. Offered
 * calls without a row are counted first, then rows are checked against files and, once settled,
 * files against rows. Findings are appended to failures and do not stop the later checks, except
 * when the catalogue is absent or cannot be opened or read. The number of missing rows is kept
 * from call to call, so runs must be checked in their order.
 */
#include "tools/killtest/CatalogueCheck.h"

#include "records/Catalogue.h"
#include "tests/support/HomeFiles.h"
#include "tests/support/TempHome.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

void CatalogueCheck::afterRun(const TempHome& home, int run, bool settled, QStringList& failures)
{
    const QString path = home.data() + QStringLiteral("/Parlowin.sqlite");
    if (!QFileInfo::exists(path)) {
        // Killed before the catalogue was opened; a whole start makes it.
        if (settled)
            failures << QStringLiteral("no catalogue after the last start");
        return;
    }
    Catalogue catalogue;
    if (const Result opened = catalogue.open(path); !opened) {
        failures << QStringLiteral("run %1: the catalogue does not open: %2")
                        .arg(run)
                        .arg(opened.error());
        return;
    }
    // Deleted rows are asked for too, since their calls still stand in the journal and have to be
    // counted.
    CatalogueQuery all;
    all.withDeleted = true;
    all.limit = 1000000;
    const ResultOr<std::vector<CallRow>> read = catalogue.search(all);
    if (!read) {
        failures << QStringLiteral("run %1: the catalogue cannot be read: %2")
                        .arg(run)
                        .arg(read.error());
        return;
    }
    const std::vector<CallRow>& rows = read.value();
    m_rows = static_cast<int>(rows.size());

    // Each offered call is journaled, then given its row as the same event ends.
    const qsizetype offered =
        JournalLines(home)
            .filter(QRegularExpression(QStringLiteral("^Line\\dRing\\.\\.\\.$")))
            .size();
    const qsizetype incoming = std::count_if(rows.begin(), rows.end(), [](const CallRow& r) {
        return r.direction == QStringLiteral("in") && r.line >= 0;
    });
    const int missing = static_cast<int>(std::max<qsizetype>(0, offered - incoming));
    // A kill may fall between the journal line and the row, so each run may add one: with 2
    // missing before, 3 passes and 4 fails.
    if (missing > m_missing + 1)
        failures << QStringLiteral("run %1: %2 offered calls have no row (%3 before this run)")
                        .arg(run)
                        .arg(missing)
                        .arg(m_missing);
    m_missing = missing;

    QSet<QString> live;
    for (const CallRow& r : rows) {
        if (r.file.isEmpty() || r.deleted.isValid())
            continue;
        const bool there = QFileInfo::exists(r.folder + r.file);
        // A capture under way at the kill names the file its recovery will write.
        const bool due = !settled && r.recording == QStringLiteral("recording");
        if (!there && !due)
            failures << QStringLiteral("run %1: row %2 names %3, which is not there (%4)")
                            .arg(run)
                            .arg(r.id)
                            .arg(r.file, r.recording);
        // Two rows may name the same file while it is absent; they count as a failure only once it
        // exists.
        if (there && live.contains(r.file))
            failures << QStringLiteral("run %1: %2 has two live rows").arg(run).arg(r.file);
        live.insert(r.file);
    }
    if (!settled)
        return;
    // Deleted rows are not in live, so a recording still on disk whose only row is marked deleted
    // fails here too.
    for (const QString& name : Recordings(home))
        if (!live.contains(name))
            failures << QStringLiteral("%1 has no row in the catalogue").arg(name);
}
