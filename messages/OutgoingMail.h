#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// One mail as the outbox keeps it until the server has taken it: everything but
// the server and its credentials, which are read again at each try, so a
// corrected password also sends what waited for it.
struct OutgoingMail {
    QString id; // the outbox's name for it; also the left part of Message-ID
    QDateTime created;
    QString subject;
    QString body;
    QString attachmentName; // as the receiver sees it; empty: no attachment
    // The recording's own copy in the outbox, transcoded when the mail is sent.
    QString recordingCopy;

    QByteArray toJson() const;
    static bool fromJson(const QByteArray& json, OutgoingMail& mail);
};

// `text` as RFC 2047 encoded words (UTF-8, base64), each at most 75 characters
// and cut between whole characters: whatever it holds (line breaks, "Bcc:")
// can never become a header of its own.
QByteArray EncodedWords(const QString& text);

// An address of the From or To header: "Name <a@b>" with a name holding letters
// outside ASCII gets the name as encoded words (a quoted name without its
// quotes), since a header is ASCII; anything else goes in as given.
QByteArray MailboxHeaderText(const QString& address);

// The header lines of the mail (without the line ends): From, To, Subject, Date
// and Message-ID. Addresses as MailboxHeaderText gives them (the settings check
// refuses control characters in them); the subject only as encoded words.
QList<QByteArray> MailHeaders(const OutgoingMail& mail, const QString& from, const QStringList& to);

// The Content-Disposition of the attachment: an ASCII fallback name and the
// UTF-8 name as RFC 2231 says.
QByteArray AttachmentDisposition(const QString& fileName);
