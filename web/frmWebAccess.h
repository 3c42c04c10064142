#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct Core;

// Setup's "Web access" page: serve the pages or not, the port, a new password
// typed twice (a stored one is never shown; empty fields keep it) and the
// certificate's fingerprint, to compare with what the phone's browser shows.
// It shows the address to open on a phone, for the port in the field, and says
// that what is saved in the settings section "Web" is taken at the next start.
class frmWebAccess : public QDialog {
    Q_OBJECT
public:
    explicit frmWebAccess(Core& core, QWidget* parent = nullptr);

    // Stores the fields and closes; what cannot be stored is named in lblResult.
    void cmdSave_Click();

    QCheckBox* chkEnabled = nullptr;
    QLineEdit* txtPort = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtPasswordAgain = nullptr;
    QLabel* lblAddress = nullptr; // https://<this computer's address>:<port>/
    QLabel* lblFingerprint = nullptr;
    QLabel* lblNextStart = nullptr;
    QLabel* lblResult = nullptr;
    QPushButton* cmdSave = nullptr;

private:
    void showAddress();

    Core& m_core;
    QString m_computerAddress;
};
