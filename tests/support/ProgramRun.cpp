/*
 * Runs the program as a child process and lets a test watch it from outside. Input goes in through
 * files in the temporary home and environment variables set at the start; results come back
 * through standard error, the exit state and the files the program leaves there. Waiting goes
 * through one polling loop, which also collects standard error and notes when the process ended,
 * so the exit time is known only after a wait or a hard kill has seen it.
 */
#include "tests/support/ProgramRun.h"

#include "audio/AudioFileDecoder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <csignal>

// Only a reference to `home` is kept, so the home must outlive this object.
ProgramRun::ProgramRun(const TempHome& home, QString executable)
    : m_home(home), m_executable(std::move(executable))
{
}

ProgramRun::~ProgramRun()
{
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ProgramRun::writeScenario(const QString& name, const QByteArray& text) const
{
    const QString path = m_home.root() + u'/' + name;
    WriteAll(path, text);
    return path;
}

void ProgramRun::writeSettings(const QByteArray& ini) const
{
    WriteAll(m_home.settingsFile(), ini);
}

bool ProgramRun::start(const QString& scenarioPath)
{
    // Starts from the test's own environment and overrides only what must point at the temporary
    // home or away from a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PARLOWIN_HOME", m_home.data());
    env.insert("XDG_CONFIG_HOME", m_home.config());
    env.insert("PARLOWIN_UNATTENDED", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // A script inherited from the calling shell would otherwise drive a run that asked for none.
    env.remove("PARLOWIN_SIM_SCRIPT");
    if (!scenarioPath.isEmpty())
        env.insert("PARLOWIN_SIM_SCRIPT", scenarioPath);
    m_process.setProcessEnvironment(env);
    m_stderr.clear();
    m_exitedAtMs = -1;
    m_started.start();
    m_process.start(m_executable, {});
    return m_process.waitForStarted(10000);
}

void ProgramRun::readStandardError()
{
    m_stderr += m_process.readAllStandardError();
}

bool ProgramRun::waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    // The condition is tested before the time limit, so it gets at least one look even with a
    // limit of 0, and output read in this round is visible to it.
    for (;;) {
        // Short waits on the process itself, so its end is seen at once.
        if (running() && m_process.waitForFinished(20))
            m_exitedAtMs = m_started.elapsed();
        else if (!running())
            QThread::msleep(20);
        readStandardError();
        if (done())
            return true;
        if (waited.elapsed() > timeoutMs)
            return false;
    }
}

bool ProgramRun::waitForExit(int timeoutMs)
{
    return waitFor([this] { return !running(); }, timeoutMs);
}

void ProgramRun::killHard()
{
    if (!running())
        return;
    ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
    // Waiting lets QProcess notice the end, so running() turns false and the last output can be
    // read.
    m_process.waitForFinished(10000);
    m_exitedAtMs = m_started.elapsed();
    readStandardError();
}

QByteArray ProgramRun::standardError()
{
    readStandardError();
    return m_stderr;
}

QStringList ProgramRun::journal() const
{
    return JournalLines(m_home);
}

QString ProgramRun::recordingFolder() const
{
    return RecordingFolder(m_home);
}

QStringList ProgramRun::recordings() const
{
    return Recordings(m_home);
}

QStringList ProgramRun::filesEndingWith(const QString& suffix) const
{
    return FilesEndingWith(m_home, suffix);
}

QString ProgramRun::heardFolder() const
{
    return HeardFolder(m_home);
}

QString ProgramRun::settingsText() const
{
    return SettingsText(m_home);
}
