/*
 * Runs the emulator as a child process and turns its standard output into a list of whole lines,
 * which log() and waitForLog() both bring up to date through read() before looking at it.
 */
#include "tests/support/EmulatedModem.h"

EmulatedModem::EmulatedModem(const QString& executable, const QStringList& args)
{
    m_link = m_dir.path() + QStringLiteral("/modem");
    QStringList all = {QStringLiteral("--link"), m_link, QStringLiteral("--heard"), heardFile()};
    all += args;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(executable, all);
    // Two waits of up to 5 s each; if either fails, started() stays false.
    m_ready = m_process.waitForStarted(5000) && waitForLog(QStringLiteral("ready"), 5000) >= 0;
}

EmulatedModem::~EmulatedModem()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

void EmulatedModem::order(const QByteArray& line)
{
    m_process.write(line + '\n');
    m_process.waitForBytesWritten(1000);
}

void EmulatedModem::read()
{
    // Output comes in arbitrary pieces: "rea" and then "dy\n" make one line, and an unfinished
    // tail waits in m_partial.
    m_partial += m_process.readAllStandardOutput();
    qsizetype nl;
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        m_log << QString::fromUtf8(m_partial.left(nl));
        m_partial.remove(0, nl + 1);
    }
}

QStringList EmulatedModem::log()
{
    read();
    return m_log;
}

int EmulatedModem::waitForLog(const QString& prefix, int timeoutMs, int from)
{
    int found = -1;
    SpinUntil(
        [&] {
            read();
            // Lines already logged match at once, so a caller waiting for a fresh one passes a
            // `from` beyond the last hit.
            for (int i = from; i < m_log.size(); ++i)
                if (m_log[i].startsWith(prefix)) {
                    found = i;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}
