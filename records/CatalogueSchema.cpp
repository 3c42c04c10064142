#include "records/CatalogueSchema.h"

namespace catalogueSchema {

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
    };
    return steps;
}

int CurrentVersion()
{
    return static_cast<int>(Migrations().size());
}

} // namespace catalogueSchema
