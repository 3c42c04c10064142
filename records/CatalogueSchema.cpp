#include "records/CatalogueSchema.h"

namespace catalogueschema {

const std::vector<QStringList>& Migrations()
{
    // Times are milliseconds since 1970 (UTC); NULL for "not yet" or "never".
    static const std::vector<QStringList> steps{
        // 0 -> 1: one row per call on any line, with its recording.
        {
            QStringLiteral("CREATE TABLE calls ("
                           " id INTEGER PRIMARY KEY,"
                           " line INTEGER NOT NULL DEFAULT -1,"
                           " line_kind TEXT NOT NULL DEFAULT '',"
                           " line_name TEXT NOT NULL DEFAULT '',"
                           " direction TEXT NOT NULL DEFAULT '',"
                           " kind TEXT NOT NULL DEFAULT '',"
                           " started_ms INTEGER,"
                           " ended_ms INTEGER,"
                           " number TEXT NOT NULL DEFAULT '',"
                           " caller_name TEXT NOT NULL DEFAULT '',"
                           " book_name TEXT NOT NULL DEFAULT '',"
                           " house_phone TEXT NOT NULL DEFAULT '',"
                           " file TEXT NOT NULL DEFAULT '',"
                           " folder TEXT NOT NULL DEFAULT '',"
                           " recording TEXT NOT NULL DEFAULT '',"
                           " seconds REAL NOT NULL DEFAULT 0,"
                           " heard_ms INTEGER,"
                           " heard_where TEXT NOT NULL DEFAULT '',"
                           " kept INTEGER NOT NULL DEFAULT 0,"
                           " deleted_ms INTEGER,"
                           " ending TEXT NOT NULL DEFAULT '')"),
            // The lists show the newest first, and a search pages through them.
            QStringLiteral("CREATE INDEX calls_started ON calls (started_ms)"),
            // A recording is found by its file name (the lists, the web pages).
            QStringLiteral("CREATE INDEX calls_file ON calls (file)"),
        },
        // 1 -> 2: a search by number or name reads a narrow index in time order
        // instead of every whole row. `search_text` is the number and both names,
        // case-folded; rows written before it are folded here (ASCII only, as
        // SQLite's lower() does) until they are next written.
        {
            QStringLiteral("ALTER TABLE calls ADD COLUMN search_text TEXT NOT NULL DEFAULT ''"),
            QStringLiteral("UPDATE calls SET search_text ="
                           " number || ' ' || lower(caller_name) || ' ' || lower(book_name)"),
            QStringLiteral(
                "CREATE INDEX calls_text ON calls (started_ms, deleted_ms, search_text)"),
        },
        // 2 -> 3: an entry deleted from the lists leaves its file, which the
        // retention rules remove some days later; they find it by `unlisted_ms`.
        // `deleted_by` says who removed a file: "" (vanished, or the browse
        // window), "retention" (a rule), "archive" (removed once its copy was checked).
        {
            QStringLiteral("ALTER TABLE calls ADD COLUMN unlisted_ms INTEGER"),
            QStringLiteral("ALTER TABLE calls ADD COLUMN deleted_by TEXT NOT NULL DEFAULT ''"),
        },
        // 3 -> 4: the greeting an answered caller heard.
        {
            QStringLiteral("ALTER TABLE calls ADD COLUMN greeting TEXT NOT NULL DEFAULT ''"),
        },
    };
    return steps;
}

int CurrentVersion()
{
    return static_cast<int>(Migrations().size());
}

} // namespace catalogueschema
