#pragma once

#include "telephony/sim/Scenario.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class WaveRecorder;
struct Core;

// The far end of the simulated lines, worked by hand: ring a line with a chosen
// cadence, send a caller identity, pick up on an extension, talk from a sound
// file or the microphone, press keys, hang up, and choose how the next dial-out
// is met. Each button plays the same event a scenario file would (ScenarioRunner).
// Not modal: the main window stays usable beside it.
class frmSimLines : public QWidget {
    Q_OBJECT
public:
    frmSimLines(Core& core, SimLines& lines, QWidget* parent = nullptr);
    ~frmSimLines() override;

    // Runs `e` on the line chosen in cboLine and shows the outcome in lblResult.
    bool play(ScenarioEvent e, const QString& what);

    void cmdRing_Click();
    void cmdCallerId_Click();
    void cmdPickup_Click();
    void cmdTalkFile_Click();
    void cmdTalkMic_Click();
    void cmdKeys_Click();
    void cmdHangup_Click();
    void cmdNextDialOut_Click();

    QComboBox* cboLine = nullptr;
    QSpinBox* spnRings = nullptr;
    QSpinBox* spnInterval = nullptr;
    QPushButton* cmdRing = nullptr;
    QLineEdit* txtNumber = nullptr;
    QLineEdit* txtName = nullptr;
    QPushButton* cmdCallerId = nullptr;
    QPushButton* cmdPickup = nullptr;
    QLineEdit* txtSoundFile = nullptr;
    QPushButton* cmdChooseFile = nullptr;
    QPushButton* cmdTalkFile = nullptr;
    QPushButton* cmdTalkMic = nullptr;
    QLineEdit* txtKeys = nullptr;
    QPushButton* cmdKeys = nullptr;
    QPushButton* cmdHangup = nullptr;
    QRadioButton* optAnswer = nullptr;
    QRadioButton* optBusy = nullptr;
    QRadioButton* optNever = nullptr;
    QSpinBox* spnAfter = nullptr;
    QPushButton* cmdNextDialOut = nullptr;
    QLabel* lblResult = nullptr;

private:
    bool talkFrom(const QString& path);
    // The rings start as the chosen line's far end would ring: at the gap the
    // line measured, so rings from here reach both the pickup and the answering
    // path; seven times on a line that has learnt nothing, as its calibration
    // needs.
    void followLearntCadence();

    Core& m_core;
    SimLines& m_lines;
    std::unique_ptr<WaveRecorder> m_microphone;
    QString m_micFile;
};
