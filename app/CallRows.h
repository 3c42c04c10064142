#pragma once

#include "base/LineTable.h"
#include "records/Catalogue.h"
#include "records/CatalogueStartup.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct Core;
class RecordLists;

// The row a recording file stands for from its name (kind, start, number) and
// its wave header (length); none for a file whose name is not a recording's.
std::optional<CallRow> RowFromRecordingFile(const QString& name, const QString& path);

// A call in progress on one line, as CallRows follows it. Outside the class:
// clang decides whether a nested struct is default-constructible before the
// enclosing class is complete, and then std::optional of it cannot be emplaced.
struct CallRowsOpenCall {
    std::uint32_t hCall = 0;
    CallRow row;
    bool connected = false;
    bool elsewhere = false;
    bool busy = false;
    bool blocked = false;
    bool announced = false;
};

// One catalogue row for every call the program sees on any line: offered,
// dialled, blocked, answered elsewhere, too short to keep or recorded. It
// listens and never steers: the line events on their way to the call states,
// the recording pipeline's starts and files, the record lists' heard marks.
// Each fact is written as it becomes known, each write one transaction, so a
// crash loses at most what the call in progress had not yet told. UI thread.
class CallRows : public QObject {
    Q_OBJECT
public:
    struct Host {
        // The phone book's names for a number, in its order.
        std::function<QStringList(const QString& number)> bookNames;
        // "modem", "sip" or "simulated".
        std::function<QString(int line)> lineKind;
        // The file name a line's capture in progress was given.
        std::function<QString(int line)> recordingName;
    };
    CallRows(Core& core, RecordLists& lists, Host host);
    ~CallRows() override;

    // Start-up, once the recording folder is known and before any recording is
    // added: opens `path` (keeping aside a file that cannot serve, which the
    // journal says once).
    void open(const QString& path);
    // Start-up, after the captures a crash left are written: the rows follow
    // the recording folder.
    void followFolder();

    // Around each line event: before() ahead of the call states (the line still
    // holds the call that IDLE frees), after() once they have handled it.
    void before(std::uint32_t hDevice, std::uint32_t msg, std::uint32_t p1, std::uint32_t p2);
    void after(std::uint32_t hDevice, std::uint32_t msg, std::uint32_t p1);

    // The capture of `line` started (its file name and kind are chosen).
    void recordingStarted(int line);
    // The answered call on `line` is greeted with `greeting` ("" for none).
    void greetingChosen(int line, const QString& greeting);
    // The capture of `line` was too short to keep.
    void recordingDiscarded(int line);
    // The line's offered call was answered by another phone or given up by
    // the caller before an answer (what a SIP line can tell).
    void answeredElsewhere(int line);
    // The line's call was picked up or dialled on the house's phone `phone`
    // (the name a line in exchange mode gives it).
    void pickedUpOnPhone(int line, const QString& phone);
    // A recording was played or marked heard: "window", "web", "phone", "mail".
    void heard(const QString& name, const QString& where);
    // The recording file at `path` was deleted (the browse window).
    void recordingDeleted(const QString& path);
    // The entry `name` was deleted from the record lists; its file stays.
    void entryDeleted(const QString& name);
    // "Keep": the recording `name` is kept whatever the retention rules say, or
    // no longer. False when the catalogue has no row for it.
    bool keep(const QString& name, bool kept);
    // Whether the recording `name` is marked kept.
    bool isKept(const QString& name);
    // A backup moved the recordings `names` from folder `from` to `to`: their
    // rows follow them.
    void recordingsMoved(const QStringList& names, const QString& from, const QString& to);

    Catalogue& catalogue() { return m_catalogue; }

private:
    using OpenCall = CallRowsOpenCall;

    void begin(int n, std::uint32_t hCall, const QString& direction);
    void finish(int n);
    void callerKnown(int n);
    void recordingWritten(const QString& name, int line);
    void write(CallRow& row);
    void reportFailure(const Result& r);
    QDateTime now() const;

    Core& m_core;
    RecordLists& m_lists;
    Host m_host;
    Catalogue m_catalogue;
    std::array<std::optional<OpenCall>, kLineCount> m_open;
    // The row of each line's last recording, until its file is written or
    // discarded (which comes a second or two after the call's end).
    std::array<qint64, kLineCount> m_recordingRow{};
    bool m_failureReported = false;
};
