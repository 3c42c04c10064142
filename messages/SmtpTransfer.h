#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>

// What one SMTP transfer needs: the server, its credentials, the envelope and
// the message's parts. Plain data, so a worker thread can take its own copy.
struct SmtpRequest {
    QString server; // smtp://host:port (STARTTLS when offered) or smtps://host:port
    QString user;
    QString password;
    QString from;
    QStringList to;
    QList<QByteArray> headers; // From, To, Subject, Date, Message-ID
    QString body;              // plain text, UTF-8
    QByteArray attachment;     // empty: none
    QByteArray attachmentType; // its MIME type
    QString attachmentName;
};

// Bounds on one transfer. A server that accepts the connection and then says
// nothing ends the transfer after `reply` at the latest; the whole transfer,
// attachment included, never lasts longer than `total`.
struct SmtpLimits {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds reply{30000};
    std::chrono::milliseconds total{180000};
};

// Sends the message with libcurl and waits for the server's answer; run it off
// the UI thread. TLS checks the server's certificate against the system's store.
// On failure the reason is the server's own last reply when it gave one (a
// "535 ..." for a wrong password), else what libcurl says (cannot connect,
// timed out). Setting `abort` ends the transfer within about a second. The
// password never appears in the reason.
Result SendSmtp(const SmtpRequest& request, const SmtpLimits& limits,
                const std::atomic<bool>& abort);
