#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <vector>

// A real mail server on 127.0.0.1 (Debian's aiosmtpd, tests/support/smtp-server.py)
// for as long as the object lives; with a user, it asks for that user and
// password. Each mail it took is read back as the server decoded it.
class SmtpTestServer {
public:
    explicit SmtpTestServer(const QString& user = {}, const QString& password = {});
    ~SmtpTestServer();

    bool running() const { return m_port > 0; }
    QString url() const { return QStringLiteral("smtp://127.0.0.1:%1").arg(m_port); }

    struct Mail {
        QJsonObject info; // envelope, From, To, Subject, Bcc, header names, body, attachment
        QByteArray raw;   // as received
        QByteArray attachment;
        QString attachmentPath;
    };
    std::vector<Mail> mails() const;
    // Runs the event loop until `count` mails have come or `timeoutMs` passed.
    bool waitForMails(std::size_t count, int timeoutMs) const;

private:
    QTemporaryDir m_out;
    QProcess m_process;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens (a server that is down).
int ClosedPort();
