#pragma once

#include "base/Result.h"
#include "base/ResultOr.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// One call on any line, with its recording when it left one.
struct CallRow {
    qint64 id = 0;      // 0 until the row is stored
    int line = -1;      // -1 when not known (a recording found in the folder)
    QString lineKind;   // "modem", "sip", "simulated"; "" when not known
    QString lineName;   // the line's device name as the setup dialog lists it
    QString direction;  // "in" (offered), "out" (dialled); "" when not known
    QString kind;       // recording kind "A", "M", "O"; "" for no recording
    QDateTime started;  // invalid when not known
    QDateTime ended;    // invalid while the call lasts
    QString number;     // as received or dialled
    QString callerName; // as received with caller identity
    QString bookName;   // the phone book's name for the number at the time
    QString housePhone; // the house phone that answered
    QString file;       // recording file name, no folder
    QString folder;     // the recording folder the file was written to, ending in "/"
    // "" no recording, "recording" capture running or not yet written,
    // "written", "too short" (discarded), "failed", "found" (added from the
    // folder at start-up), "recovered" (a capture a crash left, written at start-up).
    QString recording;
    double seconds = 0; // the recording's length
    QDateTime heard;    // invalid until heard
    QString heardWhere; // "window", "web", "phone", "mail"
    bool kept = false;
    QDateTime deleted; // the file vanished or was deleted; invalid while it is there
    // How the call ended: "ended" (after a conversation or message), "unanswered",
    // "elsewhere" (answered by another phone or given up at the far end before an
    // answer), "blocked", "busy", "announced" (hung up after an announcement-only
    // greeting); "" while the call lasts or when not known.
    QString ending;
    // The entry was deleted from the lists (the window's or the web page's
    // Delete); the file stays until the retention rules remove it.
    QDateTime unlisted;
    // Who removed the file: "" (it vanished, or the browse window deleted it),
    // "retention" (a rule), "archive" (removed once its copy was checked).
    QString deletedBy;
    // The greeting the caller heard: a file name of the data folder, "built-in",
    // or "" when the call was not greeted.
    QString greeting;
};

// What a search asks for; empty fields do not narrow it.
struct CatalogueQuery {
    QString text; // in the number or either name, whatever the case
    QString kind; // "A", "M", "O"
    int line = -1;
    QDateTime from;              // started at or after
    QDateTime to;                // started before
    bool recordingsOnly = false; // rows with a recording file
    bool withDeleted = false;
    int limit = 100;
    int offset = 0;
};

// The catalogue of calls and recordings: one SQLite file (Parlowin.sqlite in the
// data folder), through Qt SQL. Write-ahead logging, so a process killed at any
// moment leaves the file whole with every committed write in it; each write is
// one transaction. Used from the UI thread only: the connection belongs to the
// thread that opened it. Each object has a connection of its own, so several
// may be open at once (tests, benchmarks).
class Catalogue {
public:
    Catalogue();
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // Opens or creates the file and brings its tables to the current version.
    // Fails, leaving nothing open, for a folder in the file's place, a file that
    // is not SQLite or is damaged, or one another program keeps locked.
    Result open(const QString& path);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    // The version of the tables of the open file.
    ResultOr<int> schemaVersion();

    ResultOr<qint64> addCall(const CallRow& row);
    // Writes every column of the row with row.id.
    Result updateCall(const CallRow& row);
    ResultOr<CallRow> call(qint64 id);
    Result markHeard(qint64 id, const QDateTime& at, const QString& where);
    Result markKept(qint64 id, bool kept);
    Result markDeleted(qint64 id, const QDateTime& at, const QString& by = QString());
    Result markUnlisted(qint64 id, const QDateTime& at);
    // The newest row that names the file, deleted or not; none when no row does.
    ResultOr<std::optional<CallRow>> findFile(const QString& file);
    // Newest first.
    ResultOr<std::vector<CallRow>> search(const CatalogueQuery& query);
    ResultOr<qint64> count();

    // Many writes as one transaction (the start-up check of the folder).
    Result begin();
    Result commit();
    void rollback();

private:
    struct Impl;
    Impl* m_impl = nullptr;
    QString m_path;
};
