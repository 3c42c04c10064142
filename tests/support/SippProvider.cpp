/*
 * Runs SIPp as the called side of one call: start() fills in the scenario, writes it to the folder
 * and launches SIPp on a fresh port, and waitForSuccess() turns its exit into pass or fail. Read
 * port() only after start(), as it is 0 before.
 */
#include "tests/support/SippProvider.h"
#include "tests/support/SippOutput.h"

#include "tests/support/EndProcess.h"
#include "tests/support/FreePort.h"

#include <QDir>
#include <QFile>
#include <utility>

SippProvider::SippProvider(const QString& folder, const QString& scenario,
                           std::map<QByteArray, QByteArray> replace)
    : m_folder(folder), m_scenario(scenario), m_replace(std::move(replace))
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setWorkingDirectory(folder);
}

SippProvider::~SippProvider()
{
    EndProcess(m_process, 1000);
}

bool SippProvider::start()
{
    QFile in(QStringLiteral(PARLOWIN_SOURCE_DIR "/tests/sip/") + m_scenario);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray xml = in.readAll();
    // Keys are replaced in sorted order over the whole text, so a key that occurs inside an
    // earlier value is replaced there too.
    for (const auto& [key, value] : m_replace)
        xml.replace(key, value);
    QDir().mkpath(m_folder);
    QFile out(m_folder + u'/' + m_scenario);
    if (!out.open(QIODevice::WriteOnly) || out.write(xml) != xml.size())
        return false;
    out.close();
    // Chosen just before the launch, since another program can take it until SIPp binds.
    m_port = FreeUdpPort();
    // Without a far end to call, SIPp waits for the scenario's first request.
    m_process.start(QStringLiteral("sipp"),
                    {QStringLiteral("-sf"), out.fileName(), QStringLiteral("-m"),
                     QStringLiteral("1"), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-mp"),
                     QString::number(FreeUdpPort() & ~1u), QStringLiteral("-nostdin"),
                     QStringLiteral("-trace_err")});
    return m_process.waitForStarted(5000);
}

bool SippProvider::waitForSuccess(int timeoutMs)
{
    // Qt's wait says false for a process that has finished already.
    if (running() && !m_process.waitForFinished(timeoutMs))
        return false;
    // SIPp exits with 0 only when its one call passed.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QByteArray SippProvider::output()
{
    return SippOutput(m_process, m_folder);
}
