/*
 * Keeps the table of calls in an SQLite file behind a named Qt connection. open() sets up the
 * connection, checks the file and migrates its tables in one transaction; until that succeeds, and
 * again after close(), the reads and writes answer "not open". The SQL for whole rows is built
 * from the column lists of cataloguecolumns, whose order ties together the placeholders, the bound
 * values and RowAt(). A write commits by itself unless begin() has opened a transaction, which
 * commit() or rollback() then ends.
 */
#include "records/Catalogue.h"

#include "records/CatalogueColumns.h"
#include "records/CatalogueSchema.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace {

// A write that another program's lock holds up waits this long before it fails.
constexpr int kBusyTimeoutMs = 250;

// Qt registers connections by name for the whole process, and adding a name again replaces the
// earlier connection. The counter keeps two catalogues from sharing one.
QString NextConnectionName()
{
    static std::atomic<int> next{0};
    return QStringLiteral("parlowin-catalogue-%1").arg(next.fetch_add(1));
}

Result Failed(const QString& what, const QSqlError& e)
{
    return Result::failure(what + QStringLiteral(": ") + e.text());
}

} // namespace

struct Catalogue::Impl {
    QString connection;
    // The false keeps Qt from opening the connection as a side effect of looking it up.
    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }

    // For statements without bound values. The first two words of the SQL label an error, "BEGIN
    // IMMEDIATE" for example.
    Result exec(const QString& sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql))
            return Failed(sql.section(u' ', 0, 1), q.lastError());
        return {};
    }
    // Returns the first column of the first row. No row at all is a success with an invalid
    // QVariant, not a failure.
    ResultOr<QVariant> value(const QString& sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql))
            return Failed(sql.section(u' ', 0, 1), q.lastError());
        if (!q.next())
            return QVariant();
        return q.value(0);
    }
    // Runs a query the caller has prepared and bound; `what` labels the error. The query stays
    // with the caller, who can then step through its rows or ask for the inserted id.
    Result run(QSqlQuery& q, const QString& what)
    {
        if (!q.exec())
            return Failed(what, q.lastError());
        return {};
    }
};

Catalogue::Catalogue() = default;

Catalogue::~Catalogue()
{
    close();
}

bool Catalogue::isOpen() const
{
    return m_impl != nullptr;
}

void Catalogue::close()
{
    if (!m_impl)
        return;
    // Copied because m_impl is deleted before the connection is removed.
    const QString name = m_impl->connection;
    {
        // The inner block ends the life of this handle. Qt requires that no QSqlDatabase or query
        // still uses a connection when removeDatabase() is called.
        QSqlDatabase db = m_impl->db();
        db.close();
    }
    delete m_impl;
    m_impl = nullptr;
    QSqlDatabase::removeDatabase(name);
}

Result Catalogue::open(const QString& path)
{
    // Opening again replaces the current file, and a failure further down does not bring the
    // earlier one back.
    close();
    const QFileInfo info(path);
    // A path that does not exist passes, since SQLite creates the file.
    if (info.exists() && !info.isFile())
        return Result::failure(QStringLiteral("not a file"));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return Result::failure(QStringLiteral("no SQLite driver (libqt6sql6-sqlite)"));

    m_impl = new Impl{NextConnectionName()};
    // close() does not clear this, so path() still names the last file tried after a failed open.
    m_path = path;
    // Run as a lambda so that each early return reaches the one clean-up below, by which time the
    // local database handle is gone and close() can remove the connection.
    Result opened = [&]() -> Result {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_impl->connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open())
            return Failed(QStringLiteral("open"), db.lastError());
        // The first read of the file: a file that is not SQLite fails here.
        const ResultOr<QVariant> mode = m_impl->value(QStringLiteral("PRAGMA journal_mode=WAL"));
        if (!mode)
            return mode.result();
        if (mode.value().toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
            return Result::failure(
                QStringLiteral("no write-ahead log (%1)").arg(mode.value().toString()));
        // In WAL mode NORMAL syncs at each checkpoint, not each commit: a killed
        // process loses no committed write (the log is in the system's cache),
        // and a power cut may lose the last commits but never leaves the file
        // torn; the start-up check of the folder puts back any recording's row.
        if (Result r = m_impl->exec(QStringLiteral("PRAGMA synchronous=NORMAL")); !r)
            return r;
        const ResultOr<QVariant> check = m_impl->value(QStringLiteral("PRAGMA quick_check"));
        if (!check)
            return check.result();
        // A sound file gives the single row "ok"; otherwise the first problem found becomes the
        // message.
        if (check.value().toString() != QStringLiteral("ok"))
            return Result::failure(QStringLiteral("damaged: ") + check.value().toString());
        // Taking the write lock shows whether another program holds it.
        if (Result r = m_impl->exec(QStringLiteral("BEGIN IMMEDIATE")); !r)
            return r;
        // Read after the write lock is taken, so two programs opening the same old file cannot
        // both start from the same version and repeat a step.
        const ResultOr<QVariant> version = m_impl->value(QStringLiteral("PRAGMA user_version"));
        if (!version) {
            rollback();
            return version.result();
        }
        const auto& steps = catalogueschema::Migrations();
        // The version is also the index of the next step: steps[v] leads from v to v + 1. If the
        // current version were 3, a file at 1 would run steps[1] and steps[2]. A file at or above
        // the current version runs none.
        for (int v = version.value().toInt(); v < catalogueschema::CurrentVersion(); ++v) {
            for (const QString& sql : steps[static_cast<std::size_t>(v)]) {
                if (Result r = m_impl->exec(sql); !r) {
                    rollback();
                    return r;
                }
            }
            if (Result r = m_impl->exec(QStringLiteral("PRAGMA user_version=%1").arg(v + 1)); !r) {
                rollback();
                return r;
            }
        }
        // Needed even when no step ran, to release the write lock.
        return commit();
    }();
    // Closing the connection also drops a transaction whose commit failed.
    if (!opened)
        close();
    return opened;
}

ResultOr<int> Catalogue::schemaVersion()
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    const ResultOr<QVariant> v = m_impl->value(QStringLiteral("PRAGMA user_version"));
    if (!v)
        return v.result();
    return v.value().toInt();
}

// Takes the write lock at once, so a lock held elsewhere shows here and not in the middle of the
// writes. SQLite does not nest transactions: a second begin() before commit() or rollback() fails.
Result Catalogue::begin()
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    return m_impl->exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Result Catalogue::commit()
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    return m_impl->exec(QStringLiteral("COMMIT"));
}

void Catalogue::rollback()
{
    if (m_impl)
        (void)m_impl->exec(QStringLiteral("ROLLBACK")); // nothing to undo when it fails
}

// Stores a new row and returns the id SQLite gave it; row.id is not looked at.
ResultOr<qint64> Catalogue::addCall(const CallRow& row)
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    QSqlQuery q(m_impl->db());
    QString marks = QStringLiteral("?");
    // Builds one mark for each written column. kWriteColumnCount has to agree with the names in
    // kWriteColumns and the entries of Values(), or the statement does not fit its values.
    for (int i = 1; i < cataloguecolumns::kWriteColumnCount; ++i)
        marks += QStringLiteral(",?");
    q.prepare(QStringLiteral("INSERT INTO calls (%1) VALUES (%2)")
                  .arg(cataloguecolumns::kWriteColumns, marks));
    for (const QVariant& v : cataloguecolumns::Values(row))
        q.addBindValue(v);
    if (Result r = m_impl->run(q, QStringLiteral("INSERT")); !r)
        return r;
    return q.lastInsertId().toLongLong();
}

// Overwrites the whole row, marks such as heard and kept included, so the caller should start from
// a row freshly read. An id that matches no row changes nothing and still succeeds, as it does in
// the mark methods.
Result Catalogue::updateCall(const CallRow& row)
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    QString sets;
    for (const QString& column : cataloguecolumns::kWriteColumns.split(u',')) {
        if (!sets.isEmpty())
            sets += u',';
        // The list is written with spaces after its commas; trimmed, it becomes
        // "line=?,line_kind=?" and so on.
        sets += column.trimmed() + QStringLiteral("=?");
    }
    QSqlQuery q(m_impl->db());
    q.prepare(QStringLiteral("UPDATE calls SET %1 WHERE id=?").arg(sets));
    for (const QVariant& v : cataloguecolumns::Values(row))
        q.addBindValue(v);
    // Bound last because the mark in the WHERE clause follows those of the columns.
    q.addBindValue(row.id);
    return m_impl->run(q, QStringLiteral("UPDATE"));
}

// Reads one row, deleted or not. A missing id is a failure here, whereas findFile() reports a
// missing row as an empty success.
ResultOr<CallRow> Catalogue::call(qint64 id)
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    QSqlQuery q(m_impl->db());
    q.prepare(
        QStringLiteral("SELECT id, %1 FROM calls WHERE id=?").arg(cataloguecolumns::kColumns));
    q.addBindValue(id);
    if (Result r = m_impl->run(q, QStringLiteral("SELECT")); !r)
        return r;
    if (!q.next())
        return Result::failure(QStringLiteral("no row %1").arg(id));
    return cataloguecolumns::RowAt(q);
}

// An invalid time is stored as NULL, which turns the row back into one not yet heard.
Result Catalogue::markHeard(qint64 id, const QDateTime& at, const QString& where)
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    QSqlQuery q(m_impl->db());
    q.prepare(QStringLiteral("UPDATE calls SET heard_ms=?, heard_where=? WHERE id=?"));
    q.addBindValue(cataloguecolumns::Ms(at));
    q.addBindValue(cataloguecolumns::Text(where));
    q.addBindValue(id);
    return m_impl->run(q, QStringLiteral("UPDATE"));
}

Result Catalogue::markKept(qint64 id, bool kept)
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    QSqlQuery q(m_impl->db());
    q.prepare(QStringLiteral("UPDATE calls SET kept=? WHERE id=?"));
    q.addBindValue(kept ? 1 : 0);
    q.addBindValue(id);
    return m_impl->run(q, QStringLiteral("UPDATE"));
}

// Marks the row and leaves it in the table. search() passes over it unless withDeleted is set, and
// an invalid time removes the mark.
Result Catalogue::markDeleted(qint64 id, const QDateTime& at, const QString& by)
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    QSqlQuery q(m_impl->db());
    q.prepare(QStringLiteral("UPDATE calls SET deleted_ms=?, deleted_by=? WHERE id=?"));
    q.addBindValue(cataloguecolumns::Ms(at));
    q.addBindValue(cataloguecolumns::Text(by));
    q.addBindValue(id);
    return m_impl->run(q, QStringLiteral("UPDATE"));
}

// Sets a mark separate from deleted_ms. search() does not filter on it, so callers have to look at
// CallRow::unlisted themselves.
Result Catalogue::markUnlisted(qint64 id, const QDateTime& at)
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    QSqlQuery q(m_impl->db());
    q.prepare(QStringLiteral("UPDATE calls SET unlisted_ms=? WHERE id=?"));
    q.addBindValue(cataloguecolumns::Ms(at));
    q.addBindValue(id);
    return m_impl->run(q, QStringLiteral("UPDATE"));
}

// Several rows may name the same file; the highest id counts as the newest, whatever the start
// times say.
ResultOr<std::optional<CallRow>> Catalogue::findFile(const QString& file)
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    QSqlQuery q(m_impl->db());
    q.prepare(QStringLiteral("SELECT id, %1 FROM calls WHERE file=? ORDER BY id DESC LIMIT 1")
                  .arg(cataloguecolumns::kColumns));
    q.addBindValue(file);
    if (Result r = m_impl->run(q, QStringLiteral("SELECT")); !r)
        return r;
    if (!q.next())
        return std::optional<CallRow>();
    return std::optional<CallRow>(cataloguecolumns::RowAt(q));
}

// Collects conditions and their values side by side. The marks are bound by position, so a
// condition with a mark must add its value at the same moment, in the same order.
ResultOr<std::vector<CallRow>> Catalogue::search(const CatalogueQuery& query)
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    // The text first: with it the rows are chosen from the narrow index
    // `calls_text` in time order, and only a candidate's row is read.
    QStringList where;
    QVariantList values;
    if (!query.text.isEmpty()) {
        where << QStringLiteral("instr(search_text, ?) > 0");
        // Folded in the same way as the names in search_text. instr() compares plain text, so "%"
        // and "_" in the search have no special meaning.
        values << query.text.toCaseFolded();
    }
    if (!query.withDeleted)
        where << QStringLiteral("deleted_ms IS NULL");
    if (query.from.isValid()) {
        where << QStringLiteral("started_ms>=?");
        // The range includes its start and excludes its end, so neighbouring days share no call. A
        // row without a start time drops out as soon as either bound is set.
        values << query.from.toMSecsSinceEpoch();
    }
    if (query.to.isValid()) {
        where << QStringLiteral("started_ms<?");
        values << query.to.toMSecsSinceEpoch();
    }
    if (query.recordingsOnly)
        where << QStringLiteral("file <> ''");
    if (!query.kind.isEmpty()) {
        where << QStringLiteral("kind=?");
        values << query.kind;
    }
    // 0 is a real line number; a negative value means no restriction.
    if (query.line >= 0) {
        where << QStringLiteral("line=?");
        values << query.line;
    }
    const QString filter = where.isEmpty()
                               ? QString()
                               : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // The id settles equal start times, which keeps the order fixed from page to page.
    const QString order = QStringLiteral(" ORDER BY started_ms DESC, id DESC");
    QString sql;
    // With a text, the inner SELECT picks the ids of one page and the outer one reads those rows.
    // The order appears twice because IN does not keep that of the inner query. INDEXED BY makes
    // SQLite fail the statement, not fall back to a slower plan, if calls_text is absent or cannot
    // be used.
    if (query.text.isEmpty())
        sql = QStringLiteral("SELECT id, %1 FROM calls%2%3 LIMIT ? OFFSET ?")
                  .arg(cataloguecolumns::kColumns, filter, order);
    else
        sql = QStringLiteral("SELECT id, %1 FROM calls WHERE id IN (SELECT id FROM calls"
                             " INDEXED BY calls_text%2%3 LIMIT ? OFFSET ?)%3")
                  .arg(cataloguecolumns::kColumns, filter, order);
    // Both forms end their marks with LIMIT and OFFSET, so these two come last. A limit of 100
    // with an offset of 200 gives the 201st to 300th match.
    values << query.limit << query.offset;
    QSqlQuery q(m_impl->db());
    // The rows are read once from front to back, so Qt need not keep those already passed.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (Result r = m_impl->run(q, QStringLiteral("SELECT")); !r)
        return r;
    std::vector<CallRow> rows;
    while (q.next())
        rows.push_back(cataloguecolumns::RowAt(q));
    return rows;
}

// Counts the whole table, rows marked deleted or unlisted included.
ResultOr<qint64> Catalogue::count()
{
    if (!m_impl)
        return Result::failure(QStringLiteral("not open"));
    const ResultOr<QVariant> v = m_impl->value(QStringLiteral("SELECT count(*) FROM calls"));
    if (!v)
        return v.result();
    return v.value().toLongLong();
}
