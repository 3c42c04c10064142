#pragma once

#include "messages/MailSettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Mailer;
struct Core;

// Setup's "Messages" page: the mail server, addresses and credentials, what is
// mailed and what is notified, and "Send a test mail", which says what happened
// (the server's own reply when it refused). The password is typed into a field
// that shows only dots and is never read back out of it but to store or test.
class frmMessages : public QDialog {
    Q_OBJECT
public:
    frmMessages(Core& core, Mailer& mailer, QWidget* parent = nullptr);

    // The fields as settings.
    MailSettings mailSettings() const;
    NotifyWhat notifyWhat() const;

    void cmdTest_Click();
    void cmdSave_Click();

    QLineEdit* txtServer = nullptr;
    QLineEdit* txtFrom = nullptr;
    QLineEdit* txtTo = nullptr;
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtPassword = nullptr;
    QComboBox* cboMail = nullptr;
    QComboBox* cboNotify = nullptr;
    // [Remote] TollSaver.
    QCheckBox* chkTollSaver = nullptr;
    // A new PIN of remote access (empty: unchanged), and turning it off.
    QLineEdit* txtPin = nullptr;
    QCheckBox* chkClearPin = nullptr;
    QPushButton* cmdTest = nullptr;
    QLabel* lblTest = nullptr;

private:
    Core& m_core;
    Mailer& m_mailer;
};
