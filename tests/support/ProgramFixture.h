#pragma once

#include "app/Program.h"
#include "base/MessageBox.h"
#include "tests/support/FakeClock.h"
#include "tests/support/HomeFiles.h"
#include "tests/support/TempHome.h"

#include <QStringList>
#include <memory>
#include <vector>

// The windows' part of the program, answered without windows the way a scripted
// run answers them: the calibration window shows its text (a notice closes after
// 50 s; a completion starts the automatic shutdown 2 s later), Exit runs the
// shutdown, the modal setup dialog closes without saving. Everything it was asked
// is noted in `asked` ("notice", "notice closed", "calibrated", "setup", "exit",
// "ended"); each caller identity pop-up row in `callerIdPopup` ("<line> <number>
// <name>") and the dial-out window's number field in `txtDialOut`.
class HeadlessFrontEnd {
public:
    explicit HeadlessFrontEnd(Program& program);
    ~HeadlessFrontEnd();

    QStringList asked;
    QStringList callerIdPopup;
    QString txtDialOut;
    // Sounds played on the computer's sound output, by file name, in order.
    QStringList played;
    bool ended() const { return m_ended; }

private:
    Program& m_program;
    std::unique_ptr<Timer> m_messageTimer;
    bool m_ended = false;
};

// The assembled program in this process on a fake clock and a temporary home:
// simulated lines driven by scenario files, the real TrueSpeech encoder, real
// files. Scenarios play as fast as the machine runs them; restarts keep the home,
// so sequences of calls and restarts are tested as a user meets them.
struct ProgramFixture {
    explicit ProgramFixture(QDateTime start = QDateTime(QDate(2001, 9, 6), QTime(10, 0)));
    ~ProgramFixture();

    // A settings file of a configured, calibrated program: English, lines
    // 0..lines-1 selected with rings 2000 ms apart, answered after `rings` rings,
    // recordings in <data>/waveFiles/.
    void writeCalibratedSettings(int lines = 1, int rings = 4);
    // Writes <home root>/<name> and returns its path; the demonstration's sound
    // files sit beside it.
    QString writeScenario(const QString& name, const QByteArray& text) const;

    // Program entry and the main window's load on lines driven by `scenarioPath`
    // (default devices when empty), then the scenario starts. A first start
    // chooses English as the language window would. False when the scenario is
    // bad (`scenarioError`) or the load stopped.
    bool start(const QString& scenarioPath = {});
    // Runs test time until the program has ended or `limitMs` passed; true when
    // it ended.
    bool runUntilEnded(qint64 limitMs = 600000);
    // Ends this run the way the process ends, leaving the home for the next start.
    void stop();

    QStringList journal() const { return JournalLines(home); }
    QStringList recordings() const { return Recordings(home); }
    QString recording(const QString& name) const { return RecordingFolder(home) + u'/' + name; }
    QString settingsText() const { return SettingsText(home); }
    std::vector<HeardCall> heardCalls() const { return ReadHeardCalls(HeardFolder(home)); }

    TempHome home;
    FakeClock clock;
    std::unique_ptr<Program> program;
    std::unique_ptr<HeadlessFrontEnd> frontEnd;
    std::vector<MessageRequest> messages;
    QString scenarioError;
};
