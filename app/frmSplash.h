#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class Timer;
class Clock;

// The start-up splash: borderless, centred, not in the task bar. `Timer1`
// (2500 ms, from load) closes it and shows the main window.
class frmSplash : public QWidget {
public:
    frmSplash(Clock& clock, std::function<void()> onDone, QWidget* parent = nullptr);
    ~frmSplash() override;

    static QString VersionText(); // "Version " + major.minor.revision

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;

private:
    std::unique_ptr<Timer> m_timer1;
    std::function<void()> m_onDone;
};
