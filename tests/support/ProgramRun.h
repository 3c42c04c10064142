#pragma once

#include "tests/support/HomeFiles.h"
#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <functional>

// The application object one test needs for QProcess; one at a time.
struct TestApplication {
    int argc = 1;
    char name[4] = "e2e";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

// The real program run on a temporary data folder the way a scripted user run
// goes: unattended, without a display, simulated lines driven by a scenario.
// Standard error is collected as it comes; the far end's records go to heard/
// when the scenario asks for them ("heard folder=heard").
class ProgramRun {
public:
    ProgramRun(const TempHome& home, QString executable);
    // Kills a program still running, so a failed test leaves no process behind.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Writes `text` as <home root>/<name> and returns its path.
    QString writeScenario(const QString& name, const QByteArray& text) const;
    // Writes the settings file the program reads at start-up.
    void writeSettings(const QByteArray& ini) const;

    // Starts the program; an empty `scenarioPath` runs without a script.
    bool start(const QString& scenarioPath);
    // Polls `done` every 20 ms (reading standard error meanwhile) for up to
    // `timeoutMs`; true once it holds.
    bool waitFor(const std::function<bool()>& done, int timeoutMs);
    // True when the program ended within `timeoutMs`.
    bool waitForExit(int timeoutMs);
    // SIGKILL, as a crash or a power loss ends it: nothing of its shutdown runs.
    void killHard();
    // SIGTERM, as a session ending asks it to: the program shuts down in order.
    void terminate() { m_process.terminate(); }

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // The process id while it runs (for /proc readings), else 0.
    qint64 processId() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitCode(); }
    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    // Milliseconds since start(); exitedAtMs() is -1 until the program is seen ending.
    qint64 elapsedMs() const { return m_started.elapsed(); }
    qint64 exitedAtMs() const { return m_exitedAtMs; }
    QByteArray standardError();

    // Every journal line of LogFiles/*.txt, oldest file first, each without its
    // time of day ("Line0Ring...").
    QStringList journal() const;
    QString recordingFolder() const;
    // Names of the finished recordings (*.wav) in the recording folder, sorted.
    QStringList recordings() const;
    // Every file anywhere under the data folder and the recording folder whose
    // name ends in `suffix`, as paths.
    QStringList filesEndingWith(const QString& suffix) const;
    QString heardFolder() const;
    QString settingsText() const;

private:
    void readStandardError();

    const TempHome& m_home;
    QString m_executable;
    QProcess m_process;
    QElapsedTimer m_started;
    qint64 m_exitedAtMs = -1;
    QByteArray m_stderr;
};
