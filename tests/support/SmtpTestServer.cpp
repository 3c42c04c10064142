/*
 * Runs the Python mail server as a child process and reads its results from a temporary folder.
 * The constructor waits for the line that tells the port, and mails() builds its list anew from
 * the files at each call, so waitForMails() can simply ask again until enough are there.
 */
#include "tests/support/SmtpTestServer.h"

#include "tests/support/SpinUntil.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QJsonDocument>
#include <QTcpServer>

namespace {

constexpr int kStartMs = 15000;

} // namespace

SmtpTestServer::SmtpTestServer(const QString& user, const QString& password)
{
    QStringList args{QStringLiteral(PARLOWIN_SOURCE_DIR "/tests/support/smtp-server.py"),
                     m_out.path()};
    if (!user.isEmpty())
        args << QStringLiteral("--user") << user << QStringLiteral("--password") << password;
    // Debian's interpreter, where python3-aiosmtpd is installed.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(kStartMs))
        return;
    QByteArray line;
    // The line can arrive in pieces, so reading goes on to the newline; "PORT 2525" then gives
    // 2525. An early end or silence leaves m_port as it was.
    while (!line.contains('\n') && m_process.waitForReadyRead(kStartMs))
        line += m_process.readAll();
    if (line.startsWith("PORT "))
        m_port = line.mid(5).trimmed().toInt();
}

SmtpTestServer::~SmtpTestServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The server gets its input closed and five seconds to end, and only then the kill.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

std::vector<SmtpTestServer::Mail> SmtpTestServer::mails() const
{
    std::vector<Mail> out;
    const QDir dir(m_out.path());
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        // Taking off the five characters of .json leaves the name that its .eml and .att share.
        const QString base = dir.filePath(name.chopped(5));
        Mail m;
        m.info = QJsonDocument::fromJson(ReadAll(dir.filePath(name))).object();
        m.raw = ReadAll(base + QStringLiteral(".eml"));
        m.attachmentPath = base + QStringLiteral(".att");
        if (QFile::exists(m.attachmentPath))
            m.attachment = ReadAll(m.attachmentPath);
        out.push_back(m);
    }
    return out;
}

bool SmtpTestServer::waitForMails(std::size_t count, int timeoutMs) const
{
    return SpinUntil([&] { return mails().size() >= count; }, timeoutMs);
}

int ClosedPort()
{
    // The probe stops listening on return, so the port is one that was free a moment ago; 1 is
    // returned when listening fails.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 1;
    return probe.serverPort();
}
