/*
 * Builds the HTML pages, the style sheet and the script that the browser gets, each returned as
 * bytes. The page functions keep no state: they take rows, texts and a form token, put a body
 * together from small helpers and pass it to page(), which adds the head and the navigation. Plain
 * text is escaped at the point where it enters the markup, so each helper's result is either plain
 * text or finished HTML, and the two must not be mixed up. The class names and data attributes
 * written here are what PageStyle() and PageScript() look for.
 */
#include "web/WebPages.h"

#include <QFile>
#include <QUrl>

namespace {

// The texts of the pages (TextTable ids).
enum : int {
    // A plain enum over int, so the names can be handed to t.load() as they are and be looped over
    // in a braced list, as PhonesPage does.
    kTitle = 1400,
    kPassword = 1401,
    kLogIn = 1402,
    kLogOut = 1405,
    kRecordings = 1406,
    kJournal = 1407,
    kSearch = 1408,
    kSearchButton = 1409,
    kAllLines = 1410,
    kAllKinds = 1411,
    kUnheard = 1412,
    kLine = 1414,
    kPlay = 1416,
    kDownloadOriginal = 1417,
    kDownloadPlayable = 1418,
    kDelete = 1419,
    kDeleteQuestion = 1420,
    kBlock = 1421,
    kMarkHeard = 1422,
    kNoRecordings = 1423,
    kBack = 1424,
    kPhonesTitle = 1184,
    kPhoneUser = 1177,
    kPhoneName = 1178,
    kPhoneLine = 1179,
    kPhoneContact = 1180,
    kPhoneExpires = 1181,
    kPhoneNotRegistered = 1182,
    kPhonesNote = 1183,
    kNoJournal = 1425,
    kBlockQuestion = 1436,
    kNotFound = 1437,
    kMore = 1441,
    kMessage = 1904,
    kPickedUp = 1905,
    kDialled = 1906,
};

// Replaces the two angle brackets, the ampersand and the double quote, but not the single quote,
// so attribute values here must stand in double quotes. Use it once per text: a second pass would
// escape the ampersands made by the first.
QString esc(const QString& s)
{
    return s.toHtmlEscaped();
}

// 'M', and any letter other than 'A' and 'O', counts as picked up. A row without a kind must be
// sorted out by the caller, as rowSummary does.
int kindText(QChar kind)
{
    if (kind == u'A')
        return kMessage;
    if (kind == u'O')
        return kDialled;
    return kPickedUp;
}

QString lengthText(qint64 ms)
{
    // Rounds to the nearest second before splitting, so a carry reaches the minutes: 59,499 ms
    // gives "0:59" and 59,500 ms gives "1:00", never "0:60". Hours are not split off; one hour
    // reads "60:00".
    const qint64 seconds = (ms + 500) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The body must be finished HTML, since it goes in unescaped. An empty token means there is no
// session to act in, so the navigation with its log-out form is left out, as on the login and
// not-found pages.
QString page(const WebPageTexts& t, const QString& body, const QByteArray& csrf = {})
{
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, "
                       "initial-scale=1\"><title>%2</title>"
                       "<link rel=\"stylesheet\" href=\"/style.css\">"
                       "<script src=\"/page.js\" defer></script></head><body>")
            .arg(esc(t.language), esc(t.load(kTitle)));
    if (!csrf.isEmpty()) {
        // The numbers tie each argument to its place, not the order in the text: %5, the phones
        // link, stands before %3 and %4. Logging out is a POST with the token, because it changes
        // something and a mere link must not do that.
        html += QStringLiteral("<nav><a href=\"/\">%1</a> <a href=\"/journal\">%2</a>"
                               " <a href=\"/phones\">%5</a>"
                               "<form method=\"post\" action=\"/logout\" class=\"inline\">"
                               "<input type=\"hidden\" name=\"csrf\" value=\"%3\">"
                               "<button>%4</button></form></nav>")
                    .arg(esc(t.load(kRecordings)), esc(t.load(kJournal)), QString::fromLatin1(csrf),
                         esc(t.load(kLogOut)), esc(t.load(kPhonesTitle)));
    }
    html += body + QStringLiteral("</body></html>\n");
    return html;
}

// The token goes in as it stands, so it has to consist of characters that need no escaping in an
// attribute.
QString hiddenCsrf(const QByteArray& csrf)
{
    return QStringLiteral("<input type=\"hidden\" name=\"csrf\" value=\"%1\">")
        .arg(QString::fromLatin1(csrf));
}

// Returns plain text, which the caller escapes. Without a name the number stands alone, and with
// neither the result is empty.
QString whoText(const WebRow& row)
{
    if (row.callerName.isEmpty())
        return row.number;
    return row.callerName + u' ' + row.number;
}

QString rowSummary(const WebPageTexts& t, const WebRow& row)
{
    QStringList parts;
    if (!row.kind.isNull())
        parts << esc(t.load(kindText(row.kind)));
    if (row.start.isValid())
        parts << QStringLiteral("<time>%1</time>")
                     .arg(row.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Lines count from 0, so 0 is a real line and only a negative number means unknown.
    if (row.line >= 0)
        parts << esc(t.load(kLine)) + u' ' + QString::number(row.line);
    if (row.lengthMs)
        parts << lengthText(*row.lengthMs);
    return parts.join(QStringLiteral(" · "));
}

// Takes plain text and escapes both value and label itself, so callers pass t.load() results
// directly. An empty value stands for "no filter" in the search form.
QString option(const QString& value, const QString& label, bool selected)
{
    return QStringLiteral("<option value=\"%1\"%2>%3</option>")
        .arg(esc(value), selected ? QStringLiteral(" selected") : QString(), esc(label));
}

// A one-button form that posts to the action's path followed by the recording's id. With a
// question it gets the data-confirm attribute, which the submit listener in PageScript() reads
// before letting the form go; without one it is sent at once. The action is not escaped, so pass
// fixed words only, while label and question may be any plain text.
QString changeForm(const QString& action, const QByteArray& id, const QString& label,
                   const QByteArray& csrf, const QString& question = {})
{
    const QString confirm =
        question.isEmpty() ? QString() : QStringLiteral(" data-confirm=\"%1\"").arg(esc(question));
    return QStringLiteral("<form method=\"post\" action=\"/%1/%2\" class=\"inline\"%3>%4"
                          "<button>%5</button></form>")
        .arg(action, QString::fromLatin1(id), confirm, hiddenCsrf(csrf), esc(label));
}

} // namespace

// The error is plain text and is escaped here; when it is empty, no alert paragraph is written. No
// token is passed on to page(), so no navigation appears before login.
QByteArray LoginPage(const WebPageTexts& t, const QString& error)
{
    QString body = QStringLiteral("<h1>%1</h1>").arg(esc(t.load(kTitle)));
    if (!error.isEmpty())
        body += QStringLiteral("<p class=\"error\" role=\"alert\">%1</p>").arg(esc(error));
    // The hidden name lets a phone's password manager keep the password for
    // this site; the server reads only the password.
    body += QStringLiteral("<form method=\"post\" action=\"/login\"><input type=\"text\" "
                           "name=\"username\" value=\"parlowin\" autocomplete=\"username\" "
                           "hidden><label>%1 "
                           "<input type=\"password\" name=\"password\" autocomplete="
                           "\"current-password\" required autofocus></label> "
                           "<button>%2</button></form>")
                .arg(esc(t.load(kPassword)), esc(t.load(kLogIn)));
    return page(t, body).toUtf8();
}

QByteArray ListPage(const WebPageTexts& t, const std::vector<WebRow>& rows, const WebFilter& filter,
                    const QByteArray& csrf, int nextOffset)
{
    QString body = QStringLiteral("<h1>%1</h1>").arg(esc(t.load(kRecordings)));
    // A GET form puts the filter into the address, so it can be reloaded or bookmarked, and it
    // needs no token because it changes nothing. It has no "from" field, so a new search begins at
    // the first row again.
    body += QStringLiteral("<form method=\"get\" action=\"/\" class=\"filter\">"
                           "<input type=\"search\" name=\"q\" value=\"%1\" placeholder=\"%2\" "
                           "aria-label=\"%2\">")
                .arg(esc(filter.text), esc(t.load(kSearch)));
    body += QStringLiteral("<select name=\"line\" aria-label=\"%1\">").arg(esc(t.load(kLine)));
    body += option(QString(), t.load(kAllLines), filter.line < 0);
    for (int line = 0; line < 4; ++line)
        body += option(QString::number(line), t.load(kLine) + u' ' + QString::number(line),
                       filter.line == line);
    body += QStringLiteral("</select><select name=\"kind\" aria-label=\"%1\">")
                .arg(esc(t.load(kAllKinds)));
    body += option(QString(), t.load(kAllKinds), filter.kind.isNull());
    for (const QChar kind : {QChar(u'A'), QChar(u'M'), QChar(u'O')})
        body += option(QString(kind), t.load(kindText(kind)), filter.kind == kind);
    body += QStringLiteral("</select> <button>%1</button></form>").arg(esc(t.load(kSearchButton)));

    if (rows.empty())
        body += QStringLiteral("<p>%1</p>").arg(esc(t.load(kNoRecordings)));
    body += QStringLiteral("<ul class=\"recordings\">");
    for (const WebRow& row : rows) {
        // %2 appears twice and both places get the same id. The "unheard" class is what the style
        // sheet uses to colour the caller's name.
        body += QStringLiteral("<li%1 data-id=\"%2\"><a href=\"/play/%2\">")
                    .arg(row.unheard ? QStringLiteral(" class=\"unheard\"") : QString(),
                         QString::fromLatin1(row.id));
        if (row.unheard)
            body += QStringLiteral("<span class=\"badge\">%1</span> ").arg(esc(t.load(kUnheard)));
        // whoText gives plain text and is escaped here; rowSummary gives HTML with a time element
        // in it and must go in as it is.
        body +=
            QStringLiteral("<span class=\"who\">%1</span><span class=\"meta\">%2</span></a></li>")
                .arg(esc(whoText(row)), rowSummary(t, row));
    }
    body += QStringLiteral("</ul>");
    if (nextOffset >= 0) {
        QStringList next;
        if (!filter.text.isEmpty())
            next << QStringLiteral("q=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(filter.text));
        if (filter.line >= 0)
            next << QStringLiteral("line=") + QString::number(filter.line);
        if (!filter.kind.isNull())
            next << QStringLiteral("kind=") + filter.kind;
        next << QStringLiteral("from=") + QString::number(nextOffset);
        // The joined query is escaped for HTML as well, because its separators are ampersands.
        // Both values go into one arg() call; with two chained calls, the second would take a
        // "%26" in the query for a place marker.
        body += QStringLiteral("<p><a class=\"more\" href=\"/?%1\">%2</a></p>")
                    .arg(esc(next.join(u'&')), esc(t.load(kMore)));
    }
    return page(t, body, csrf).toUtf8();
}

// The page of one recording: caller and summary, a player, two downloads and the changes this row
// allows.
QByteArray PlayPage(const WebPageTexts& t, const WebRow& row, const QByteArray& csrf)
{
    const QString id = QString::fromLatin1(row.id);
    QString body = QStringLiteral("<h1>%1</h1><p class=\"meta\">%2</p>")
                       .arg(esc(whoText(row)), rowSummary(t, row));
    // With preload "none" the browser asks for the audio only when it is played, so opening the
    // page alone does not request the MP3. data-heard holds the path to post to, or nothing for a
    // recording already heard, in which case the script does nothing. The token is repeated here
    // because the script's request is not made from a form.
    body += QStringLiteral("<audio controls preload=\"none\" src=\"/audio/%1.mp3\" "
                           "data-heard=\"%2\" data-csrf=\"%3\"></audio>")
                .arg(id, row.unheard ? QStringLiteral("/heard/") + id : QString(),
                     QString::fromLatin1(csrf));
    // A form's start tag closes an open paragraph: the buttons' row is a div,
    // or they would lose the row's spacing and sit touching on a phone.
    body +=
        QStringLiteral("<p class=\"actions\"><a href=\"/audio/%1.mp3\" download>%2</a> "
                       "<a href=\"/original/%1.wav\" download>%3</a></p><div class=\"actions\">")
            .arg(id, esc(t.load(kDownloadPlayable)), esc(t.load(kDownloadOriginal)));
    // Each button appears only where it has something to act on: marking needs an unheard row,
    // blocking a number and deleting a listed row. Blocking and deleting ask first, marking as
    // heard does not.
    if (row.unheard)
        body += changeForm(QStringLiteral("heard"), row.id, t.load(kMarkHeard), csrf);
    if (!row.number.isEmpty())
        body += changeForm(QStringLiteral("block"), row.id, t.load(kBlock), csrf,
                           t.load(kBlockQuestion));
    if (row.listed)
        body += changeForm(QStringLiteral("delete"), row.id, t.load(kDelete), csrf,
                           t.load(kDeleteQuestion));
    body += QStringLiteral("</div><p><a href=\"/\">%1</a></p>").arg(esc(t.load(kBack)));
    return page(t, body, csrf).toUtf8();
}

QByteArray DaysPage(const WebPageTexts& t, const std::vector<QDate>& days, const QByteArray& csrf)
{
    QString body = QStringLiteral("<h1>%1</h1><ul class=\"days\">").arg(esc(t.load(kJournal)));
    // Walks the days backwards, so with days in ascending order the newest stands on top. The ISO
    // form has only digits and hyphens, so it serves unescaped as both path and label.
    for (auto it = days.crbegin(); it != days.crend(); ++it) {
        const QString day = it->toString(Qt::ISODate);
        body += QStringLiteral("<li><a href=\"/journal/%1\">%1</a></li>").arg(day);
    }
    body += QStringLiteral("</ul>");
    return page(t, body, csrf).toUtf8();
}

QByteArray JournalPage(const WebPageTexts& t, const QDate& day, const QStringList& lines,
                       const QByteArray& csrf)
{
    QString body =
        QStringLiteral("<h1>%1 %2</h1>").arg(esc(t.load(kJournal)), day.toString(Qt::ISODate));
    // An empty day shows the note, then an empty list and the link back.
    if (lines.isEmpty())
        body += QStringLiteral("<p>%1</p>").arg(esc(t.load(kNoJournal)));
    body += QStringLiteral("<ol class=\"journal\">");
    // Journal lines are plain text; escaping them makes angle brackets in a line show up as
    // characters instead of becoming markup.
    for (const QString& line : lines)
        body += QStringLiteral("<li>%1</li>").arg(esc(line));
    body += QStringLiteral("</ol><p><a href=\"/journal\">%1</a></p>").arg(esc(t.load(kBack)));
    return page(t, body, csrf).toUtf8();
}

// The caller passes the current time, so all rows are judged against the same moment. Without rows
// only the heading is shown, with neither table nor note.
QByteArray PhonesPage(const WebPageTexts& t, const std::vector<PhoneRegistration>& rows,
                      const QDateTime& nowUtc, const QByteArray& csrf)
{
    QString body = QStringLiteral("<h1>%1</h1>").arg(esc(t.load(kPhonesTitle)));
    if (!rows.empty()) {
        body += QStringLiteral("<table class=\"phones\"><tr>");
        // This order must match the five cells written for each row below.
        for (int id : {kPhoneUser, kPhoneName, kPhoneLine, kPhoneContact, kPhoneExpires})
            body += QStringLiteral("<th>%1</th>").arg(esc(t.load(id)));
        body += QStringLiteral("</tr>");
        for (const PhoneRegistration& r : rows) {
            // A phone counts as registered only with a contact and an expiry strictly later than
            // now; one that expires at this very moment is already shown as not registered, with
            // an empty expiry cell. The comparison is made in UTC, while the time shown is local.
            const bool live = !r.contact.isEmpty() && r.expiresUtc > nowUtc;
            body +=
                QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(esc(r.user), esc(r.name), QString::number(r.line),
                         esc(live ? r.contact : t.load(kPhoneNotRegistered)),
                         live ? r.expiresUtc.toLocalTime().toString(QStringLiteral("HH:mm:ss"))
                              : QString());
        }
        body += QStringLiteral("</table><p>%1</p>").arg(esc(t.load(kPhonesNote)));
    }
    return page(t, body, csrf).toUtf8();
}

// Passes no token, so the page has no navigation and its one link leads back to the start page.
QByteArray NotFoundPage(const WebPageTexts& t)
{
    return page(t, QStringLiteral("<h1>%1</h1><p><a href=\"/\">%2</a></p>")
                       .arg(esc(t.load(kNotFound)), esc(t.load(kBack))))
        .toUtf8();
}

// A raw string ends at the first closing parenthesis followed by a double quote, so that pair must
// not occur in the style text; the same holds for the script below. A class renamed here must be
// renamed in the page functions too.
QByteArray PageStyle()
{
    return R"(body{font-family:sans-serif;margin:0 auto;padding:0 .8em 2em;max-width:48em;line-height:1.4}
nav{display:flex;gap:1em;align-items:center;padding:.6em 0;border-bottom:1px solid #ccc}
nav form{margin-left:auto}
h1{font-size:1.3em}
.phones th,.phones td{padding:.2em .6em .2em 0;text-align:left}
.inline{display:inline}
.filter{display:flex;flex-wrap:wrap;gap:.4em}
.filter input{flex:1 1 12em}
input,select,button{font-size:1em;padding:.4em}
ul.recordings,ul.days{list-style:none;padding:0}
ul.recordings li a{display:block;padding:.6em .2em;border-bottom:1px solid #ddd;color:inherit;text-decoration:none}
.who{display:block;font-weight:bold}
.meta{color:#555;font-size:.9em}
li.unheard .who{color:#b00}
.badge{background:#b00;color:#fff;border-radius:.3em;padding:0 .3em;font-size:.8em}
audio{width:100%;margin:1em 0}
.actions{display:flex;flex-wrap:wrap;gap:.8em;align-items:center}
.error{color:#b00}
ol.journal{font-family:monospace;font-size:.9em;padding-left:2em}
)";
}

// The submit listener sits on the document and so covers every form of the page, also those
// without a question, which pass unhindered. The audio part waits until the page is parsed and
// stops when there is no player or its data-heard is empty. "sent" keeps pausing and resuming from
// posting again, and the manual redirect stops fetch from loading a page the answer may point to.
QByteArray PageScript()
{
    // A change asks first where its form says so; playing an unheard message
    // marks it heard, as playing it in the main window does.
    return R"('use strict';
document.addEventListener('submit', function (e) {
  var q = e.target.getAttribute('data-confirm');
  if (q && !window.confirm(q)) e.preventDefault();
});
document.addEventListener('DOMContentLoaded', function () {
  var audio = document.querySelector('audio[data-heard]');
  if (!audio || !audio.dataset.heard) return;
  var sent = false;
  audio.addEventListener('play', function () {
    if (sent) return;
    sent = true;
    var body = new URLSearchParams();
    body.set('csrf', audio.dataset.csrf);
    fetch(audio.dataset.heard, {method: 'POST', body: body, credentials: 'same-origin',
                                redirect: 'manual'});
  });
});
)";
}

// Read from the Qt resources built into the program, not from disk. An empty array means that the
// icon could not be opened.
QByteArray ProgramIcon()
{
    QFile icon(QStringLiteral(":/parlowin/parlowin-48.png"));
    return icon.open(QIODevice::ReadOnly) ? icon.readAll() : QByteArray();
}
