/*
 * Stores an outgoing mail as JSON and builds the header lines for its transfer. toJson and
 * fromJson must agree on their keys, since the outbox also reads what an earlier run wrote.
 * MailHeaders assembles the lines, using EncodedWords for the subject and MailboxHeaderText for
 * the addresses, where only a display name may be encoded. AttachmentDisposition handles the
 * attachment's file name separately, in two spellings.
 */
#include "messages/OutgoingMail.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUrl>

QByteArray OutgoingMail::toJson() const
{
    QJsonObject o;
    o[QStringLiteral("id")] = id;
    o[QStringLiteral("created")] = created.toString(Qt::ISODateWithMs);
    o[QStringLiteral("subject")] = subject;
    o[QStringLiteral("body")] = body;
    o[QStringLiteral("attachmentName")] = attachmentName;
    o[QStringLiteral("recordingCopy")] = recordingCopy;
    return QJsonDocument(o).toJson();
}

bool OutgoingMail::fromJson(const QByteArray& json, OutgoingMail& mail)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Leaves `mail` untouched. Past this point it is filled in even if the result is false.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    mail.id = o.value(QStringLiteral("id")).toString();
    mail.created =
        QDateTime::fromString(o.value(QStringLiteral("created")).toString(), Qt::ISODateWithMs);
    mail.subject = o.value(QStringLiteral("subject")).toString();
    mail.body = o.value(QStringLiteral("body")).toString();
    mail.attachmentName = o.value(QStringLiteral("attachmentName")).toString();
    mail.recordingCopy = o.value(QStringLiteral("recordingCopy")).toString();
    // Other missing keys merely give empty values; only the id is required.
    return !mail.id.isEmpty();
}

QByteArray EncodedWords(const QString& text)
{
    // "=?UTF-8?B?" + base64 + "?=" within 75 characters leaves 63 for base64,
    // that is 45 bytes of UTF-8 (whole characters).
    constexpr int kMaxBytes = 45;
    QList<QByteArray> words;
    QByteArray piece;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is converted as one character; its halves alone would not give valid
        // UTF-8.
        qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray c = text.mid(i, n).toUtf8();
        i += n - 1;
        // Thirty "é" of 2 bytes each: 22 make 44 bytes, the next would make 46, so it opens a
        // second word with the remaining 8.
        if (piece.size() + c.size() > kMaxBytes) {
            words << piece;
            piece.clear();
        }
        piece += c;
    }
    // An empty text still yields one, empty, encoded word.
    if (!piece.isEmpty() || words.isEmpty())
        words << piece;
    QByteArray out;
    for (const QByteArray& w : words) {
        // Decoders drop the blank between adjacent encoded words, so the text joins up again
        // without a gap.
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

// `Zoë <z@x>` becomes an encoded word followed by `<z@x>`. An address without angle brackets, or
// with an ASCII name, passes unchanged.
QByteArray MailboxHeaderText(const QString& address)
{
    // The last "<" is taken, so one inside the display name does not split it.
    const qsizetype open = address.lastIndexOf(u'<');
    if (open < 0 || !address.trimmed().endsWith(u'>'))
        return address.toUtf8();
    QString name = address.left(open).trimmed();
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii || name.isEmpty())
        return address.toUtf8();
    // A quoted name is encoded as what it says, without its quotes and escapes.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) {
        QString plain;
        // Runs between the outer quotes: `"Zoë \"Z\""` becomes `Zoë "Z"`. A backslash right before
        // the closing quote has nothing to escape and is kept.
        for (qsizetype i = 1; i + 1 < name.size(); ++i) {
            if (name[i] == u'\\' && i + 2 < name.size())
                ++i;
            plain += name[i];
        }
        name = plain;
    }
    return EncodedWords(name) + ' ' + address.mid(open).trimmed().toUtf8();
}

QList<QByteArray> MailHeaders(const OutgoingMail& mail, const QString& from, const QStringList& to)
{
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    QList<QByteArray> headers;
    headers << "From: " + MailboxHeaderText(from);
    QList<QByteArray> recipients;
    for (const QString& address : to)
        recipients << MailboxHeaderText(address);
    headers << "To: " + recipients.join(", ");
    headers << "Subject: " + EncodedWords(mail.subject);
    headers << "Date: " + mail.created.toString(Qt::RFC2822Date).toLatin1();
    // The id is stored with the mail, so retries repeat the same Message-ID as long as the host
    // name stays. The host is turned into its ASCII form, as a header needs.
    headers << "Message-ID: <" + mail.id.toLatin1() + "@" + QUrl::toAce(host) + ">";
    return headers;
}

// "Zoë.wav" gives `Zo_.wav` for readers that know only the plain form and `Zo%C3%AB.wav` for the
// others. Quotes and backslashes are replaced too, as they would disturb the quoted string.
QByteArray AttachmentDisposition(const QString& fileName)
{
    QByteArray ascii;
    for (QChar c : fileName)
        ascii += (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'\\')
                     ? static_cast<char>(c.unicode())
                     : '_';
    return "Content-Disposition: attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" +
           fileName.toUtf8().toPercentEncoding();
}
