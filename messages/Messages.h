#pragma once

#include "audio/RecordingDescription.h"
#include "messages/Mailer.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <deque>

struct Core;
class PhoneBook;
class RecordLists;

// A recording just entered in the lists, as a notification and a mail tell of it.
struct NewRecording {
    QString name;         // file name in the recording folder
    QString path;         // full path
    int line = -1;        // -1: not known (recovered at start-up)
    bool message = false; // an answered call's message (kind "A")
    QDateTime start;
    QString number;     // as received or dialled; empty when none
    QString callerName; // the phone book's name for the number; empty when none
    std::int64_t lengthMs = 0;

    // "ALICE SMITH (5551234)", "5551234" or `unknown`.
    QString who(const QString& unknown) const;
};

// What the person away from the desk hears of a new recording: a mail for
// every new message (every recording with Mail What=all) and a notification as
// Notify What= says. It listens to the record lists' "new recording" event and
// keeps the journal lines of the last minutes, so a mail carries its call's: those
// of its line from the call's offer or dial to its end, as the catalogue's row
// tells them, and those of no line in between.
class Messages : public QObject {
    Q_OBJECT
public:
    Messages(Core& core, const PhoneBook& phoneBook, RecordLists& lists);

    // What the recording `name` of the recording folder is, from its name, the
    // phone book and its file.
    NewRecording describe(const QString& name, int line) const;
    // The mail for `r`: subject, body with its journal lines, attachment name.
    OutgoingMail composeMail(const NewRecording& r) const;
    // The journal lines of `r`'s call, as far as the kept lines reach. Without
    // the catalogue's row (a recording recovered at start-up, no catalogue):
    // its line's from its last ring, or after its last disconnect, before the
    // recording began, and those of no line.
    QStringList callJournal(const NewRecording& r) const;
    // Around each line event: the journal lines written while line `n`'s event
    // is handled are its call's, whatever their text says (a caller's name is
    // journaled as the phone book holds it). -1 outside the events.
    void setEventLine(int n) { m_eventLine = n; }
    int eventLine() const { return m_eventLine; }

    // A mail of the program's own (the disk is nearly full), without a
    // recording, when mail is set up.
    void mailNotice(const QString& subject, const QString& body);
    // What the owner must learn that is no recording (remote access locked by
    // wrong PINs): a notification, whatever Notify What= says, and a mail when
    // mail is set up.
    void tellOwner(const QString& summary, const QString& body);

    Mailer mailer;
    // The catalogue's facts of a recording (the name sent with caller identity).
    RecordingCallOf callOf;

signals:
    // A new recording the settings want a notification for.
    void notify(const NewRecording& recording);
    // A notice of tellOwner.
    void ownerNotice(const QString& summary, const QString& body);

private:
    struct JournalLine {
        QDateTime at;
        QString text;
        int line = -1; // the line whose event wrote it; -1 for none
    };

    void recordingAdded(const QString& name, int line);
    QStringList journalWithoutRow(const NewRecording& r) const;

    Core& m_core;
    const PhoneBook& m_phoneBook;
    std::deque<JournalLine> m_journal;
    int m_eventLine = -1;
};
