/*
 * Translates between a CallRow and a row of the calls table. Values() produces what is written, in
 * the order of kWriteColumns, and RowAt() reads back a SELECT of the id followed by kColumns. A
 * new column therefore has to take the same place in the list, in Values() and in RowAt().
 */
#include "records/CatalogueColumns.h"

#include <QSqlQuery>

namespace {

// NULL becomes an invalid time; a stored 0 would be a valid one, the start of 1970.
QDateTime Time(const QVariant& v)
{
    return v.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(v.toLongLong());
}

// Case-folded, so a search finds "Ó Briain" as "ó briain" and Tom as "tom".
QString SearchText(const CallRow& r)
{
    // The spaces keep the end of one field from running into the next: "5551234 tom thomas".
    return r.number + u' ' + r.callerName.toCaseFolded() + u' ' + r.bookName.toCaseFolded();
}

} // namespace

namespace cataloguecolumns {

const QString kColumns = QStringLiteral(
    "line, line_kind, line_name, direction, kind, started_ms, ended_ms, number, caller_name,"
    " book_name, house_phone, file, folder, recording, seconds, heard_ms, heard_where, kept,"
    " deleted_ms, ending, unlisted_ms, deleted_by, greeting");
// Put last and left out of kColumns, because it is derived from other fields and not read back. It
// must stay below kColumns, which has to be initialised first.
const QString kWriteColumns = kColumns + QStringLiteral(", search_text");

QVariant Ms(const QDateTime& t)
{
    // A null of integer type, so that an unknown time is stored as NULL and "deleted_ms IS NULL"
    // finds it.
    return t.isValid() ? QVariant(t.toMSecsSinceEpoch()) : QVariant(QMetaType(QMetaType::LongLong));
}

QVariant Text(const QString& s)
{
    // Qt SQL would bind a null QString as NULL; the empty string keeps unknown text as ''.
    return s.isNull() ? QStringLiteral("") : s;
}

QVariantList Values(const CallRow& r)
{
    // These are bound by position, so an entry out of place would land in another column without
    // an error.
    return {r.line,
            Text(r.lineKind),
            Text(r.lineName),
            Text(r.direction),
            Text(r.kind),
            Ms(r.started),
            Ms(r.ended),
            Text(r.number),
            Text(r.callerName),
            Text(r.bookName),
            Text(r.housePhone),
            Text(r.file),
            Text(r.folder),
            Text(r.recording),
            r.seconds,
            Ms(r.heard),
            Text(r.heardWhere),
            r.kept ? 1 : 0,
            Ms(r.deleted),
            Text(r.ending),
            Ms(r.unlisted),
            Text(r.deletedBy),
            Text(r.greeting),
            SearchText(r)};
}

CallRow RowAt(const QSqlQuery& q)
{
    CallRow r;
    r.id = q.value(0).toLongLong();
    // Column 0 was the id. Each read is a statement of its own, so the increments follow the order
    // of kColumns.
    int i = 1;
    r.line = q.value(i++).toInt();
    r.lineKind = q.value(i++).toString();
    r.lineName = q.value(i++).toString();
    r.direction = q.value(i++).toString();
    r.kind = q.value(i++).toString();
    r.started = Time(q.value(i++));
    r.ended = Time(q.value(i++));
    r.number = q.value(i++).toString();
    r.callerName = q.value(i++).toString();
    r.bookName = q.value(i++).toString();
    r.housePhone = q.value(i++).toString();
    r.file = q.value(i++).toString();
    r.folder = q.value(i++).toString();
    r.recording = q.value(i++).toString();
    r.seconds = q.value(i++).toDouble();
    r.heard = Time(q.value(i++));
    r.heardWhere = q.value(i++).toString();
    r.kept = q.value(i++).toInt() != 0;
    r.deleted = Time(q.value(i++));
    r.ending = q.value(i++).toString();
    r.unlisted = Time(q.value(i++));
    r.deletedBy = q.value(i++).toString();
    r.greeting = q.value(i++).toString();
    return r;
}

} // namespace cataloguecolumns
