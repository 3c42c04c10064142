/*
 * Speaks HTTPS to a server on this machine through a libcurl handle that perform sets up afresh
 * for each request. get and post differ only in passing a form. logIn stores the cookie from the
 * reply, and perform sends it with later requests. RunBeside puts such blocking calls on a worker
 * thread while the caller's event loop keeps serving.
 */
#include "tests/support/WebClient.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <curl/curl.h>
#include <thread>

namespace {

size_t Append(char* data, size_t size, size_t count, void* to)
{
    static_cast<QByteArray*>(to)->append(data, static_cast<qsizetype>(size * count));
    // libcurl takes any return other than the number of bytes offered as a failed write and aborts
    // the transfer.
    return size * count;
}

} // namespace

WebClient::WebClient(int port, int timeoutMs)
    : m_base("https://127.0.0.1:" + QByteArray::number(port)), m_timeoutMs(timeoutMs)
{
    m_curl = curl_easy_init();
}

WebClient::~WebClient()
{
    curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

void WebClient::closeConnection()
{
    // Open connections belong to the handle, so a new handle means a new connection; the cookie is
    // a member and stays.
    curl_easy_cleanup(static_cast<CURL*>(m_curl));
    m_curl = curl_easy_init();
}

WebClient::Reply WebClient::get(const QByteArray& path, const QList<QByteArray>& headers)
{
    return perform(path, nullptr, headers);
}

WebClient::Reply WebClient::post(const QByteArray& path, const QByteArray& form,
                                 const QList<QByteArray>& headers)
{
    return perform(path, &form, headers);
}

bool WebClient::logIn(const QByteArray& password)
{
    const Reply r = post("/login", "password=" + QByteArray(password).toPercentEncoding());
    // The pattern is lowercase because perform lowercases the headers; the capture stops at the
    // first semicolon, leaving out the cookie's attributes.
    static const QRegularExpression cookieLine(QStringLiteral("set-cookie: ([^;\\r\\n]+)"));
    const QString found = cookieLine.match(QString::fromLatin1(r.headers)).captured(1);
    // The headers are kept lowercase; the cookie's value is hexadecimal already.
    if (found.isEmpty() || found.endsWith(u'='))
        return false;
    // Cookie names are case-sensitive, so the prefix that lowercasing changed is put back.
    cookie = found.toLatin1().replace("__host-", "__Host-");
    return true;
}

QByteArray WebClient::csrfOf(const QByteArray& page)
{
    // A page without a field of exactly 64 lowercase hexadecimal digits gives an empty array.
    static const QRegularExpression re(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]{64})\""));
    return re.match(QString::fromUtf8(page)).captured(1).toLatin1();
}

WebClient::Reply WebClient::perform(const QByteArray& path, const QByteArray* form,
                                    const QList<QByteArray>& headers)
{
    auto* curl = static_cast<CURL*>(m_curl);
    Reply r;
    if (!curl)
        return r;
    // The reset clears options left by the request before, such as a form, but keeps open
    // connections.
    curl_easy_reset(curl);
    const QByteArray url = m_base + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Dot segments such as /../ go to the server as written instead of being resolved by libcurl.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(m_timeoutMs));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.headers);
    if (form) {
        // libcurl does not copy these bytes, so the form must live until the transfer ends.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(form->size()));
    }
    curl_slist* list = nullptr;
    for (const QByteArray& h : headers)
        list = curl_slist_append(list, h.constData());
    if (!cookie.isEmpty())
        list = curl_slist_append(list, QByteArray("Cookie: " + cookie).constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // On failure the status stays 0, though headers or body may already hold part of an answer.
    if (curl_easy_perform(curl) == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
        double firstByteS = 0;
        curl_easy_getinfo(curl, CURLINFO_STARTTRANSFER_TIME, &firstByteS);
        r.firstByteMs = firstByteS * 1000;
    }
    // Freed only after the transfer, since the handle uses the list without copying it.
    curl_slist_free_all(list);
    r.headers = r.headers.toLower();
    return r;
}

void RunBeside(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    QEventLoop loop;
    QTimer poll;
    // The loop polls the flag because a quit sent by a worker that finished before exec began
    // would be lost, and the loop would never end.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done)
            loop.quit();
    });
    poll.start(5);
    std::thread worker([&] {
        work();
        done = true;
    });
    loop.exec();
    worker.join();
}
