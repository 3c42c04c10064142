#pragma once

#include "base/LineTable.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
struct Core;
class SetupDialog;

// The setup window: a view of SetupDialog. Editing a control changes the model at
// once (a call offered meanwhile uses a typed rings field); the buttons forward to
// the model. Captions come from the text table. It has no close box: it is left
// through Save or Exit.
class frmSetup : public QDialog {
    Q_OBJECT
public:
    // Runs the load step unless the model is already loaded (hidden at start-up),
    // in which case it shows the fields as that load left them.
    frmSetup(Core& core, SetupDialog& model, QWidget* parent = nullptr);

    // Opens the recorder for Greeting.wav or 01.wav..04.wav, owned by this window.
    // Set by whoever assembles the program; without it those buttons do nothing.
    std::function<void(QWidget* owner, const QString& fileName)> openRecorder;
    // Opens the "Blocked callers" window, owned by this window.
    std::function<void(QWidget* owner)> openBlockedCallers;
    // Opens the Messages page (mail and notifications), owned by this window;
    // without it the button does nothing.
    std::function<void(QWidget* owner)> openMessages;
    // Opens the "Web access" page, owned by `owner`.
    std::function<void(QWidget* owner)> openWebAccess;
    // Opens the greeting page, and the window of the greetings by the clock
    // (Greetings.txt), owned by `owner`; without them the buttons do nothing.
    std::function<void(QWidget* owner)> openGreetings;
    std::function<void(QWidget* owner)> openGreetingRules;

    void cmdSave_Click();
    void cmdExit_Click();
    void cmdRings_Click();
    // Escape, or the program closing the window: leaves as Exit does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void showFields();
    // The recording notice's settings and the lines that cannot play it.
    QGroupBox* buildNoticeBox();

    Core& m_core;
    SetupDialog& m_model;
    bool m_showing = false; // fields are being put into the controls
    std::array<QCheckBox*, kLineCount> m_check1{};
    std::array<QLineEdit*, kLineCount> m_txtLine{};
    std::array<QRadioButton*, 3> m_option1{};
    QLineEdit* m_txtTime = nullptr;
    QLineEdit* m_txtRings = nullptr;
    QLineEdit* m_txtSaveFile = nullptr;
    QCheckBox* m_chkPopCallId = nullptr;
    QCheckBox* m_chkMinOnStart = nullptr;
    QCheckBox* m_chkStartWithSession = nullptr;
    QComboBox* m_cboBlockAction = nullptr;
    QLineEdit* m_txtNoticeBeep = nullptr;
    QLineEdit* m_txtNoticeAnnounce = nullptr;
    QLabel* m_lblNoticeLines = nullptr;
};
