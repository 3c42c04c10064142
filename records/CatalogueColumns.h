#pragma once

#include "records/Catalogue.h"

#include <QString>
#include <QVariant>

class QSqlQuery;

// How a CallRow meets the columns of the table `calls`: what is bound on a
// write and read back, in one order. Only the catalogue itself uses this.
namespace cataloguecolumns {

// Every column but id, in the order rows are bound and read.
extern const QString kColumns;
// What a write sets besides them: the text a search looks in.
extern const QString kWriteColumns;
constexpr int kWriteColumnCount = 24;

// A time as milliseconds since 1970, NULL for none.
QVariant Ms(const QDateTime& t);
// A text column's value: "" for a null string, which Qt would bind as NULL.
QVariant Text(const QString& s);
// The values of kWriteColumns for `row`.
QVariantList Values(const CallRow& row);
// The row at the query's current record: id, then kColumns.
CallRow RowAt(const QSqlQuery& q);

} // namespace cataloguecolumns
