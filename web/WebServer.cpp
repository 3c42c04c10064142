/*
 * Serves the recordings, journal days and registered phones over TLS to a logged-in browser. The
 * listener made in start() passes each request to handleRequest(), which parses the path and lets
 * answer() choose the response. Login and audio finish later: they hold the connection in a
 * QPointer and call send() themselves. Sessions, the attempt limiter, the ids found by searches
 * and the known lines are shared by these steps and used on this object's thread; only the
 * password hash is computed on another.
 */
#include "web/WebServer.h"

#include "audio/RecordingName.h"
#include "base/Clock.h"
#include "base/Core.h"
#include "records/LogFolder.h"
#include "records/RecordLists.h"
#include "web/ByteRange.h"
#include "web/RecordingIds.h"
#include "web/WebCertificate.h"
#include "web/WebConnection.h"
#include "web/WebListener.h"
#include "web/WebPages.h"
#include "web/WebPassword.h"
#include "web/WebTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QUrlQuery>

namespace {

constexpr int kWrongPassword = 1403;
constexpr int kTooManyAttempts = 1404;

// Returns the session cookie's value, or an empty array when the browser sent none. From "a=1; "
// followed by the cookie's name and "=xyz", splitting and trimming leave the second part, and the
// text after the prefix is xyz.
QByteArray sessionToken(const HttpRequest& request)
{
    // With the equals sign in the prefix, a cookie whose name merely begins like this one is not
    // mistaken for it.
    const QByteArray prefix = QByteArray(WebServer::kSessionCookie) + '=';
    for (const QByteArray& part : request.header("cookie").split(';')) {
        const QByteArray cookie = part.trimmed();
        if (cookie.startsWith(prefix))
            return cookie.mid(prefix.size());
    }
    return {};
}

// A form's fields (application/x-www-form-urlencoded), where "+" is a blank.
QUrlQuery formFields(const QByteArray& body)
{
    // This must come before percent decoding: a plus somebody typed arrives as %2B and becomes "+"
    // only in formValue(), so a password holding one stays intact.
    QByteArray text = body;
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

// Decodes fully, because the default form of QUrlQuery leaves some escapes, such as %25, as they
// are. A missing field gives an empty string.
QString formValue(const QUrlQuery& form, const QString& key)
{
    return form.queryItemValue(key, QUrl::FullyDecoded);
}

// Gives the name twice: as plain ASCII for old clients and as percent-encoded UTF-8 in filename*,
// which newer ones prefer. "Zoë.wav" becomes "Zo_.wav" and Zo%C3%AB.wav. Quotes, backslashes and
// control characters turn into underscores too, as they would break the quoted string or the
// header.
QByteArray attachment(const QString& fileName)
{
    QByteArray ascii;
    for (const QChar c : fileName)
        ascii += (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\')
                     ? static_cast<char>(c.unicode())
                     : '_';
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" +
           QUrl::toPercentEncoding(fileName);
}

} // namespace

WebServer::WebServer(Host host, Clock& clock, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_clock(clock), m_sessions(clock), m_limiter(clock)
{
    // One thread, so password checks run one after the other: many logins at once load a single
    // core, and the event loop stays free.
    m_logins.setMaxThreadCount(1);
    // Keeps the line of recordings added while the server lives. A name not in the map is reported
    // as -1, and its row then takes the catalogue's line.
    connect(&m_host.lists, &RecordLists::recordingAdded, this,
            [this](const QString& name, int line) {
                if (line >= 0)
                    m_lines[name] = line;
            });
}

WebServer::~WebServer()
{
    // A login task uses this object, so it must end before the members are destroyed.
    m_logins.waitForDone();
}

Result WebServer::start(const QHostAddress& address, quint16 port)
{
    // Without a certificate the start fails before any port is opened.
    ResultOr<WebCertificate> certificate = LoadOrCreateWebCertificate(m_host.core.dataFolder);
    if (!certificate)
        return certificate.result();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certificate.value().certificatePem, QSsl::Pem));
    // The PEM is read as an elliptic curve key; a key of another type would give a null QSslKey.
    tls.setPrivateKey(QSslKey(certificate.value().keyPem, QSsl::Ec, QSsl::Pem));
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    // Browsers are not asked for a certificate of their own; the password tells who may enter.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto* listener = new WebListener(
        m_clock,
        [this](WebConnection& connection, const HttpRequest& request) {
            handleRequest(connection, request);
        },
        this);
    listener->setSslConfiguration(tls);
    if (!listener->listen(address, port)) {
        // Copied first, since the listener that holds the error is deleted next.
        const QString why = listener->errorString();
        delete listener;
        return Result::failure(why);
    }
    m_listener = listener;
    // Asked of the listener, because with port 0 the system picks the number.
    m_port = listener->serverPort();
    return {};
}

QString WebServer::recordingPath(const QString& fileName) const
{
    return m_host.core.lineTable.saveFolder + fileName;
}

// Looks in the record lists first, then among the ids a search has shown. A recording known only
// from a search must still have its file, and comes back with index -1, which tells the callers
// that no list entry belongs to it.
std::optional<ListedRecording> WebServer::findRecording(const QByteArray& id) const
{
    if (std::optional<ListedRecording> listed = FindListedRecording(m_host.lists, id))
        return listed;
    const std::optional<QString> name = m_found.find(id);
    if (!name || !IsPlainFileName(*name) || !QFileInfo(recordingPath(*name)).isFile())
        return std::nullopt;
    return ListedRecording{*name, false, -1};
}

void WebServer::handleRequest(WebConnection& connection, const HttpRequest& request)
{
    const bool head = request.method == "HEAD";
    const QByteArray path = request.url().path(QUrl::FullyEncoded).toLatin1();
    WebTarget target = ParseWebTarget(path);
    // Overrides whatever route the path gave, so answer() replies 414 before it looks at anything
    // else.
    if (request.target.size() > kMaxTargetBytes)
        target.route = WebRoute::TooLong;
    // Set to true when the reply follows from a callback. The response returned is then an empty
    // one, and sending it would answer the request twice.
    bool later = false;
    HttpResponse response = answer(request, target, connection, later);
    if (!later)
        send(&connection, std::move(response), head);
}

void WebServer::send(WebConnection* connection, HttpResponse response, bool head)
{
    // The browser may have gone while a password was checked or audio was made ready; the QPointer
    // is then null and the response is dropped.
    if (!connection)
        return;
    // Added here because immediate and late answers alike leave through this function.
    AddSafetyHeaders(response);
    connection->answer(std::move(response), head);
}

// Works in stages, each returning before the next: size limits, routes open to anybody, the
// session, changes, and last the pages. The order is the access rule: a route answered in the
// first switch needs no login, while one that falls to its default does.
HttpResponse WebServer::answer(const HttpRequest& request, const WebTarget& target,
                               WebConnection& connection, bool& later)
{
    const WebPageTexts texts{[this](int id) { return m_host.core.LoadText(id); }, m_host.language};
    const bool head = request.method == "HEAD";
    const bool read = request.method == "GET" || head;
    const bool post = request.method == "POST";
    if (target.route == WebRoute::TooLong)
        return TextResponse(414, "text/plain", "URI too long\n");
    if (request.body.size() > kMaxBodyBytes)
        return TextResponse(413, "text/plain", "Too large\n");
    switch (target.route) {
    case WebRoute::Style:
        if (read)
            return TextResponse(200, "text/css; charset=utf-8", PageStyle());
        break;
    case WebRoute::Script:
        if (read)
            return TextResponse(200, "text/javascript; charset=utf-8", PageScript());
        break;
    case WebRoute::Icon:
        // Browsers ask for it on every site; the PNG is what they all show.
        if (read)
            return TextResponse(200, "image/png", ProgramIcon());
        break;
    case WebRoute::Login:
        if (read)
            return TextResponse(200, "text/html; charset=utf-8", LoginPage(texts, {}));
        if (post) {
            later = true;
            login(request, connection);
            return {};
        }
        break;
    case WebRoute::NotFound:
    case WebRoute::TooLong:
        return TextResponse(404, "text/html; charset=utf-8", NotFoundPage(texts));
    default:
        break;
    }
    // Reached when an open route was asked with a method its case does not serve.
    if (target.route == WebRoute::Style || target.route == WebRoute::Script ||
        target.route == WebRoute::Icon || target.route == WebRoute::Login)
        return TextResponse(405, "text/plain", "Method not allowed\n");

    // Everything else is for a session only.
    const QByteArray token = sessionToken(request);
    const QByteArray csrf = m_sessions.csrfFor(token);
    // An empty form token means there is no session. Reading then leads to the login page, any
    // other method to a 403.
    if (csrf.isEmpty())
        return read ? RedirectResponse("/login") : TextResponse(403, "text/plain", "Forbidden\n");

    const bool isChange = target.route == WebRoute::Logout || target.route == WebRoute::Heard ||
                          target.route == WebRoute::Delete || target.route == WebRoute::Block;
    // Changes must be POST, and the pages must not be. A GET on Delete compares true with false
    // and ends here, so following a link cannot delete a recording.
    if (isChange != post)
        return TextResponse(405, "text/plain", "Method not allowed\n");
    if (isChange)
        return change(target, token, request);

    // Holds references to the host's lists and phone book, and is used only within this call.
    const WebRowSources sources{m_host.lists, m_host.phoneBook, m_host.core.lineTable.saveFolder,
                                [this](const QString& name) {
                                    const auto it = m_lines.find(name);
                                    return it == m_lines.end() ? -1 : it->second;
                                },
                                m_host.callOf};
    switch (target.route) {
    case WebRoute::List: {
        const WebFilter filter = ParseWebFilter(request.query());
        if (IsSearch(filter)) {
            const ResultOr<WebSearchPage> found =
                SearchRecordings(sources, m_host.searchRecordings, filter);
            if (found) {
                // Without this, a result outside the record lists would be shown but its link
                // would end in a 404.
                m_found.remember(found.value().rows);
                return TextResponse(
                    200, "text/html; charset=utf-8",
                    ListPage(texts, found.value().rows, filter, csrf, found.value().nextOffset));
            }
        }
        // Also reached when the catalogue could not answer a search: the record lists are then
        // filtered instead of showing an error.
        return TextResponse(200, "text/html; charset=utf-8",
                            ListPage(texts, WebRows(sources, filter), filter, csrf));
    }
    case WebRoute::Days: {
        std::vector<QDate> days;
        for (const QString& name : logfolder::FileNames(logfolder::Path(m_host.core.dataFolder))) {
            // Journal files are named with a two-digit year. "24-03-05.txt" has 12 characters, and
            // its first 8 make "2024-03-05"; names of another length or without a real date are
            // passed over.
            const QDate day = QDate::fromString(QStringLiteral("20") + name.left(8),
                                                QStringLiteral("yyyy-MM-dd"));
            if (day.isValid() && name.size() == 12 && name.endsWith(QLatin1String(".txt")))
                days.push_back(day);
        }
        return TextResponse(200, "text/html; charset=utf-8", DaysPage(texts, days, csrf));
    }
    case WebRoute::Phones: {
        // With no hook set the page is shown without phones.
        const std::vector<PhoneRegistration> phones = m_host.core.hooks.PhoneRegistrations
                                                          ? m_host.core.hooks.PhoneRegistrations()
                                                          : std::vector<PhoneRegistration>();
        return TextResponse(200, "text/html; charset=utf-8",
                            PhonesPage(texts, phones, m_clock.localNow().toUTC(), csrf));
    }
    case WebRoute::Journal: {
        QStringList lines;
        // The reverse of the Days page: 2024-03-05 gives "24-03-05.txt". The name is made from a
        // date value, so no text of the request becomes part of the path. A day without a file
        // shows an empty journal.
        const QString file = logfolder::Path(m_host.core.dataFolder) +
                             target.day.toString(QStringLiteral("yy-MM-dd")) +
                             QStringLiteral(".txt");
        if (QFile::exists(file))
            (void)logfolder::ReadLines(file, &lines); // what was read is shown
        return TextResponse(200, "text/html; charset=utf-8",
                            JournalPage(texts, target.day, lines, csrf));
    }
    default:
        break;
    }

    const std::optional<ListedRecording> found = findRecording(target.id);
    // findRecording() itself tests for a plain name only on a search's result, so a listed name is
    // tested here before it is joined to the folder.
    if (!found || !IsPlainFileName(found->name))
        return TextResponse(404, "text/html; charset=utf-8", NotFoundPage(texts));
    switch (target.route) {
    case WebRoute::Play: {
        // The player asks for the audio only when the person presses play: a
        // long recording's transcoding started now is mostly done by then.
        m_audio.prepare(recordingPath(found->name));
        WebRow row = MakeWebRow(sources, found->name, found->unheard);
        row.listed = found->index >= 0;
        return TextResponse(200, "text/html; charset=utf-8", PlayPage(texts, row, csrf));
    }
    case WebRoute::Original:
        return original(found->name);
    case WebRoute::Audio:
        later = true;
        sendAudio(connection, found->name, request.header("range"), head);
        return {};
    default:
        return TextResponse(404, "text/html; charset=utf-8", NotFoundPage(texts));
    }
}

// Holds the address to its limit, then gives the slow hash to the worker and returns, and
// loggedIn() completes the reply. The task captures copies, because the request need not outlive
// this call.
void WebServer::login(const HttpRequest& request, WebConnection& connection)
{
    const QString& address = request.remoteAddress;
    if (!m_limiter.allowed(address)) {
        const WebPageTexts texts{[this](int id) { return m_host.core.LoadText(id); },
                                 m_host.language};
        HttpResponse r = TextResponse(429, "text/html; charset=utf-8",
                                      LoginPage(texts, m_host.core.LoadText(kTooManyAttempts)));
        // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, so a client that
        // waits as told is not early.
        r.set("Retry-After", QByteArray::number((m_limiter.waitMs(address) + 999) / 1000));
        send(&connection, std::move(r), false);
        return;
    }
    // Counted as wrong until it is known to be right, so guesses sent all at
    // once are held to the limit as well as guesses one after the other.
    m_limiter.failed(address);
    const QString password = formValue(formFields(request.body), QStringLiteral("password"));
    // Asked for at each attempt, not kept from the start. Without the hook it is empty, and an
    // empty stored form never verifies.
    const QString stored = m_host.passwordHash ? m_host.passwordHash() : QString();
    const QByteArray oldToken = sessionToken(request);
    // The worker only carries this pointer; it is tested in send(), back on this object's thread.
    QPointer<WebConnection> target(&connection);
    m_logins.start([this, target, address, oldToken, password, stored] {
        const bool right = VerifyWebPassword(password, stored);
        // The destructor waits for this task; what it posts dies with the object.
        QMetaObject::invokeMethod(
            this, [=, this] { loggedIn(target, address, oldToken, right); }, Qt::QueuedConnection);
    });
}

// Runs from the event loop, so it may touch the limiter and the sessions without a lock.
void WebServer::loggedIn(QPointer<WebConnection> connection, const QString& address,
                         const QByteArray& oldToken, bool right)
{
    const WebPageTexts texts{[this](int id) { return m_host.core.LoadText(id); }, m_host.language};
    if (!right) {
        send(connection,
             TextResponse(403, "text/html; charset=utf-8",
                          LoginPage(texts, m_host.core.LoadText(kWrongPassword))),
             false);
        return;
    }
    // login() counted this attempt as failed in advance; without this call, right passwords would
    // use up the limit too.
    m_limiter.succeeded(address);
    // A session token from before the login is never taken over.
    m_sessions.close(oldToken);
    const WebSessions::Opened opened = m_sessions.open();
    // An empty token means no session was opened, so no cookie may be set.
    if (opened.token.isEmpty()) {
        send(connection, TextResponse(503, "text/plain", "No session could be made\n"), false);
        return;
    }
    HttpResponse r = RedirectResponse("/");
    // Secure keeps the cookie to HTTPS, HttpOnly hides it from scripts, and SameSite=Strict leaves
    // it out of requests started by other sites. Max-Age counts seconds, the lifetime
    // milliseconds.
    r.set("Set-Cookie", QByteArray(kSessionCookie) + '=' + opened.token +
                            "; Path=/; Secure; HttpOnly; SameSite=Strict; Max-Age=" +
                            QByteArray::number(WebSessions::kLifetimeMs / 1000));
    send(connection, std::move(r), false);
}

// Carries out a POST of a logged-in browser. The form token is checked before anything happens,
// logout included. A change ends in a redirect, so reloading the page that follows does not repeat
// it.
HttpResponse WebServer::change(const WebTarget& target, const QByteArray& token,
                               const HttpRequest& request)
{
    // The token may come as a header or as the form field csrf; the header wins when both are
    // sent.
    QByteArray csrf = request.header("x-csrf-token");
    if (csrf.isEmpty())
        csrf = formValue(formFields(request.body), QStringLiteral("csrf")).toLatin1();
    if (!m_sessions.checkChange(token, csrf))
        return TextResponse(403, "text/plain", "Forbidden\n");
    if (target.route == WebRoute::Logout) {
        m_sessions.close(token);
        HttpResponse r = RedirectResponse("/login");
        // Max-Age=0 makes the browser drop the cookie. The path must equal the one set at login,
        // or the old cookie would stay.
        r.set("Set-Cookie", QByteArray(kSessionCookie) +
                                "=; Path=/; Secure; HttpOnly; SameSite=Strict; Max-Age=0");
        return r;
    }
    const std::optional<ListedRecording> found = findRecording(target.id);
    if (!found)
        return TextResponse(404, "text/plain", "Not found\n");
    // A recording only the search found has no entry to mark or delete.
    if (found->index < 0 && target.route != WebRoute::Block)
        return TextResponse(404, "text/plain", "Not found\n");
    // For Heard and Delete the index is now 0 or more. Block also works without an entry, as it
    // needs only the number in the file name.
    switch (target.route) {
    case WebRoute::Heard:
        // One already heard is left alone and gets the same redirect, so pressing the button twice
        // changes nothing more.
        if (found->unheard)
            m_host.lists.MarkHeard(found->index);
        return RedirectResponse("/play/" + target.id);
    case WebRoute::Delete:
        // As the main window's Delete: the entry leaves its list, the file stays
        // (a later search may show it again, as any recording past the lists).
        m_host.lists.DeleteEntry(found->unheard, found->index);
        // If a search had shown this recording as well, its id would otherwise still open the
        // page.
        m_found.forget(target.id);
        m_audio.forget(recordingPath(found->name));
        return RedirectResponse("/");
    case WebRoute::Block: {
        // Taken from the file name, not from the request. A name without a number blocks nothing
        // and still leads back to the page.
        const QString number = ParseRecordingName(found->name).number;
        if (!number.isEmpty() && m_host.core.hooks.BlockCaller)
            m_host.core.hooks.BlockCaller(number);
        return RedirectResponse("/play/" + target.id);
    }
    default:
        return TextResponse(404, "text/plain", "Not found\n");
    }
}

// Sends the recording's own file as a download, read whole into memory. Ranges are not looked at
// here, only in sendAudio().
HttpResponse WebServer::original(const QString& fileName)
{
    QFile file(recordingPath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return TextResponse(404, "text/plain", "Not found\n");
    HttpResponse r = TextResponse(200, "audio/wav", file.readAll());
    r.set("Content-Disposition", attachment(fileName));
    return r;
}

// Answers with the recording as MP3, whole or in the part the player asked for. The callback may
// run after this returns, so it captures copies and a QPointer, not the references.
void WebServer::sendAudio(WebConnection& connection, const QString& fileName,
                          const QByteArray& range, bool head)
{
    QPointer<WebConnection> target(&connection);
    m_audio.get(recordingPath(fileName), [this, target, range,
                                          head](const ResultOr<PlayableAudio::Bytes>& audio) {
        if (!target)
            return;
        if (!audio) {
            send(target, TextResponse(500, "text/plain", "The recording cannot be played\n"), head);
            return;
        }
        const QByteArray& bytes = *audio.value();
        // The range counts bytes of the MP3, not of the recording's file, so it can be worked out
        // only once the audio is there.
        const ByteRange r = ParseByteRange(range, bytes.size());
        HttpResponse response;
        response.set("Content-Type", "audio/mpeg");
        response.set("Accept-Ranges", "bytes");
        switch (r.kind) {
        case ByteRange::Kind::Whole:
            response.body = bytes;
            break;
        case ByteRange::Kind::Part:
            response.status = 206;
            response.set("Content-Range", "bytes " + QByteArray::number(r.first) + '-' +
                                              QByteArray::number(r.last) + '/' +
                                              QByteArray::number(bytes.size()));
            // Both ends are inclusive: 100 to 199 of 1000 bytes takes 199 - 100 + 1 = 100 bytes,
            // under "bytes 100-199/1000".
            response.body = bytes.mid(r.first, r.last - r.first + 1);
            break;
        case ByteRange::Kind::Unsatisfiable:
            response.status = 416;
            // The star stands in place of a range; the size tells the player what it can ask for.
            response.set("Content-Range", "bytes */" + QByteArray::number(bytes.size()));
            break;
        }
        send(target, std::move(response), head);
    });
}
