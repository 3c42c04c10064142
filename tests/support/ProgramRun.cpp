#include "tests/support/ProgramRun.h"

#include "audio/AudioFileDecoder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <csignal>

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PARLOWIN_HOME", m_home.data());
    env.insert("XDG_CONFIG_HOME", m_home.config());
    env.insert("PARLOWIN_UNATTENDED", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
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
    QDir logs(m_home.data() + QStringLiteral("/LogFiles"));
    QStringList lines;
    // yy-mm-dd names sort by date.
    for (const QString& file : logs.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const QString text = QString::fromUtf8(ReadAll(logs.filePath(file)));
        for (QString line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            // "<text> <time of day>": the time is the last blank-separated field
            // (two with a 12-hour clock's AM/PM).
            static const QRegularExpression time(
                QStringLiteral(" \\d{1,2}:\\d{2}:\\d{2}( ?[^ ]*[AaPp][Mm]?[^ ]*)?$"));
            line.remove(time);
            lines.push_back(line);
        }
    }
    return lines;
}

QString ProgramRun::recordingFolder() const
{
    return m_home.data() + QStringLiteral("/waveFiles");
}

QStringList ProgramRun::recordings() const
{
    return QDir(recordingFolder()).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
}

QStringList ProgramRun::filesEndingWith(const QString& suffix) const
{
    QStringList found;
    QDirIterator it(m_home.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix))
            found.push_back(path);
    }
    found.sort();
    return found;
}

QString ProgramRun::heardFolder() const
{
    return m_home.root() + QStringLiteral("/heard");
}

QString ProgramRun::settingsText() const
{
    return QString::fromUtf8(ReadAll(m_home.settingsFile()));
}

QString IniValue(const QString& iniText, const QString& section, const QString& key)
{
    bool inSection = false;
    for (QString line : iniText.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inSection = line.compare(u'[' + section + u']', Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

qint64 HeardCall::at(const QString& what) const
{
    for (const auto& [ms, step] : steps)
        if (step == what)
            return ms;
    return -1;
}

qint64 HeardCall::lastStartingWith(const QString& prefix) const
{
    qint64 found = -1;
    for (const auto& [ms, step] : steps)
        if (step.startsWith(prefix))
            found = ms;
    return found;
}

std::vector<HeardCall> ReadHeardCalls(const QString& folder)
{
    std::vector<std::pair<qint64, QString>> bases; // handle, base path
    static const QRegularExpression name(QStringLiteral("^call(\\d+)-line\\d+\\.txt$"));
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("call*.txt")}, QDir::Files)) {
        const auto m = name.match(file);
        if (m.hasMatch())
            bases.emplace_back(m.captured(1).toLongLong(), dir.filePath(file.chopped(4)));
    }
    std::sort(bases.begin(), bases.end());
    std::vector<HeardCall> calls;
    for (const auto& [handle, base] : bases) {
        HeardCall call;
        call.base = base;
        const QString text = QString::fromUtf8(ReadAll(base + QStringLiteral(".txt")));
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype blank = line.indexOf(u' ');
            if (blank > 0)
                call.steps.emplace_back(line.left(blank).toLongLong(), line.mid(blank + 1));
        }
        DecodeToPcm8kMono(base + QStringLiteral(".wav"), &call.pcm, nullptr);
        calls.push_back(std::move(call));
    }
    return calls;
}
