#pragma once

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
struct Core;

// Setup's SIP page: where Parlowin takes SIP and up to four accounts, stored in
// the settings section "Sip" when saved (the lines take them at the next start).
// A stored password is never put back into its field: the field stays empty,
// says that one is stored, and an empty field keeps it. With an account that is
// the exchange of the house's phones, it shows where they registered (never a
// password) and that they cannot phone while the program is not running.
class frmSipAccounts : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAccounts = 4;

    explicit frmSipAccounts(Core& core, QWidget* parent = nullptr);

    // Stores every field and closes; a listen address or account address that
    // cannot be used is named in lblResult and nothing is stored.
    void cmdSave_Click();

    QLineEdit* txtListen = nullptr;
    std::array<QLineEdit*, kAccounts> txtAccount{};
    std::array<QLineEdit*, kAccounts> txtRegistrar{};
    std::array<QLineEdit*, kAccounts> txtUser{};
    std::array<QLineEdit*, kAccounts> txtPassword{};
    std::array<QComboBox*, kAccounts> cboTransport{};
    // The house's phones, one row per binding (user, name, line, contact,
    // expiry); null without an exchange account.
    QTreeWidget* lstPhones = nullptr;
    QLabel* lblPhonesNote = nullptr;
    QPushButton* cmdSave = nullptr;
    QLabel* lblResult = nullptr;

private:
    void showPhones();

    Core& m_core;
};
