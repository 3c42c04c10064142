#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What every view tells of one recording (the lists' tooltips, the web pages, the
// mail and the notification, Save as), composed in one place so they never
// disagree: the facts its file name holds, the caller's name to show and how long
// it plays.

// The phone book's names for a number, in the phone book's order (empty when it
// has none). Given as a function: the phone book sits above the recordings.
using PhoneBookNames = std::function<QStringList(const QString& number)>;

// What the catalogue knows of a recording by its file name: the name sent with
// caller identity, the line (-1 when not known) and the call's span. Empty for a
// file it lacks.
struct RecordingCall {
    QString sentName;
    int line = -1;
    QDateTime started; // offered or dialled; invalid when not known
    QDateTime ended;   // the call's end; invalid while it lasts or when not known
    bool kept = false; // kept whatever the retention rules say
};
using RecordingCallOf = std::function<RecordingCall(const QString& fileName)>;

// The one rule for the caller's name on every view, the caller identity pop-up's:
// the person's own phone book name (the last entry with the number, when several
// have it), else the name sent with caller identity, else none.
QString ShownCallerName(const QStringList& phoneBookNames, const QString& sentName);

// Who called or was called, as a subject line or a notification says it:
// "ALICE SMITH (5551234)", "ALICE SMITH", "5551234" or `unknown`.
QString CallerWho(const QString& name, const QString& number, const QString& unknown);

struct RecordingDescription {
    bool valid = false; // false for a name that is not a recording's
    QString fileName;
    QChar kind;      // 'A' answered (a message), 'M' picked up on an extension, 'O' dialled
    QDateTime start; // local time
    QString number;  // as received or dialled; empty when none
    QString name;    // ShownCallerName; empty when none
    std::optional<qint64> lengthMs; // none when the file is gone or unreadable

    bool message() const { return kind == u'A'; }
    // The text id of the kind in words ("Answered, a message", ...).
    int kindTextId() const;
    QString who(const QString& unknown) const { return CallerWho(name, number, unknown); }
};

// `fileName` of `folder` (which ends in "/"): parsed from its name, named by
// `names` and `sentName`, its length from the file's header. `names` may be
// empty (no phone book).
RecordingDescription DescribeRecording(const QString& folder, const QString& fileName,
                                       const PhoneBookNames& names = {},
                                       const QString& sentName = {});

// A length as the views show it: minutes and seconds, rounded to the nearest
// second ("3:07").
QString RecordingLengthText(qint64 ms);
