#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class WavePlayback;
class WaveRecorder;
struct Core;

// Records, stops and plays back the greeting or one of the four prompts
// ("Greeting.wav", "01.wav" .. "04.wav" of the data folder) with the microphone.
// Modal over the setup dialog. A recording takes its file's name only when Stop
// saves it; closing the window while recording discards it, leaving the earlier
// file whole.
class frmGreeting : public QDialog {
    Q_OBJECT
public:
    frmGreeting(Core& core, const QString& promptFile, QWidget* parent = nullptr);
    ~frmGreeting() override;

    const QString& promptPath() const { return m_promptPath; }

    void cmdPlay_Click();
    void cmdRecord_Click();
    void cmdStop_Click();
    // Escape: leaves as the close box does, discarding a recording in progress.
    void reject() override;

    QPushButton* cmdPlay = nullptr;
    QPushButton* cmdRecord = nullptr;
    QPushButton* cmdStop = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblState = nullptr; // "Recording..." while the microphone is on

    WaveRecorder& recorder() { return *m_recorder; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setIdle();

    Core& m_core;
    QString m_promptPath;
    WaveRecorder* m_recorder = nullptr;
    WavePlayback* m_playback = nullptr;
    bool recorderBusy = false;
};
