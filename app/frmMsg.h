#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class Timer;
class Clock;

// The calibration message window, one for all lines. `Timer1` (2000 ms) hides it
// and starts the main window's `Timer6`, whose tick presses Exit: together the
// three seconds that the completion text announces. `Timer2` (50000 ms) closes
// a notice nobody acted on.
class frmMsg : public QWidget {
public:
    frmMsg(Clock& clock, Timer& mainTimer6, QWidget* parent = nullptr);
    ~frmMsg() override;

    // A calibration call's first ring: shown until the calibration ends or 50 s pass.
    void ShowNotice(const QString& text);
    // The calibration call ended early: the notice goes; a completion stays.
    void CloseNotice();
    // The calibration completed: shown for 2 s, then the automatic shutdown.
    void ShowCompleted(const QString& text);

    QLabel* lblMsg = nullptr;
    Timer& Timer1() { return *m_timer1; }
    Timer& Timer2() { return *m_timer2; }

private:
    void showText(const QString& text);

    Timer& m_mainTimer6;
    std::unique_ptr<Timer> m_timer1;
    std::unique_ptr<Timer> m_timer2;
};
