/*
 * Builds responses and turns them into the bytes sent to the client. The two factories fill in a
 * status and the header that goes with it, AddSafetyHeaders() appends the protective headers, and
 * FormatHttpResponse() writes everything out in the order the headers were added.
 */
#include "web/HttpResponse.h"

namespace {

// A status without an entry still gets a phrase, so the status line keeps its three parts.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

// set() appends without replacing, so call this once per response; a second call would send every
// one of these headers twice.
void AddSafetyHeaders(HttpResponse& r)
{
    r.set("Content-Security-Policy",
          "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
          "media-src 'self'; connect-src 'self'; form-action 'self'; frame-ancestors 'none'; "
          "base-uri 'none'");
    r.set("Cache-Control", "no-store");
    r.set("X-Content-Type-Options", "nosniff");
    r.set("X-Frame-Options", "DENY");
    r.set("Referrer-Policy", "no-referrer");
}

QByteArray FormatHttpResponse(const HttpResponse& r, bool head)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
    for (const auto& [name, value] : r.headers)
        out += name + ": " + value + "\r\n";
    // Always computed from the body, even when `head` leaves the body out, so a HEAD answer
    // announces the length a GET would have. A Content-Length set by the caller would appear
    // beside this one.
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n\r\n";
    if (!head)
        out += r.body;
    return out;
}

HttpResponse TextResponse(int status, const QByteArray& contentType, QByteArray body)
{
    HttpResponse r;
    r.status = status;
    r.set("Content-Type", contentType);
    r.body = std::move(body);
    return r;
}

HttpResponse RedirectResponse(const QByteArray& location)
{
    HttpResponse r;
    // 303 makes the browser fetch the new location with GET, so reloading after a form does not
    // post it again.
    r.status = 303;
    r.set("Location", location);
    return r;
}
