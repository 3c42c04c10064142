#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// A response as it goes on the wire (the request side is web/HttpRequest), written
// here so that one whose body comes later (a recording still being transcoded)
// goes out the same way as every other.
struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    void set(const QByteArray& name, const QByteArray& value) { headers.append({name, value}); }
};

// The headers every answer carries: no page is kept in a cache, nothing is
// sniffed into another type, no other site may frame the pages, and the content
// security policy lets the pages run only their own script and style.
void AddSafetyHeaders(HttpResponse& response);

// Status line, headers, Content-Length and (unless `head`) the body, HTTP/1.1.
QByteArray FormatHttpResponse(const HttpResponse& response, bool head);

HttpResponse TextResponse(int status, const QByteArray& contentType, QByteArray body);
HttpResponse RedirectResponse(const QByteArray& location);
