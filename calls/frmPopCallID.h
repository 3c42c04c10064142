#pragma once

#include "base/LineTable.h"

#include <QDialog>
#include <array>

class CallerIdPopup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct Core;

// The caller identity pop-up: one row per line (number and name, greyed unless
// the row's caller is the latest), the display time field `Text1`. It shows and
// hides as the model (CallerIdPopup) says. No close box, not in the task bar,
// centred. Numbers and names are plain text, never rich text from a caller.
class frmPopCallID : public QDialog {
public:
    frmPopCallID(Core& core, CallerIdPopup& model, QWidget* parent = nullptr);
    ~frmPopCallID() override;

    QGroupBox* Frame1 = nullptr;
    std::array<QLabel*, kLineCount> Label1{};
    std::array<QLabel*, kLineCount> lblCallerID{};
    std::array<QLabel*, kLineCount> Label2{};
    std::array<QLabel*, kLineCount> lblCallerName{};
    // Puts the row's caller on the block list; greyed for a row without a number.
    std::array<QPushButton*, kLineCount> cmdBlock{};
    QLineEdit* Text1 = nullptr;

protected:
    void reject() override {} // only its timer closes it

private:
    void refresh();

    Core& m_core;
    CallerIdPopup& m_model;
    // The number each row's button last blocked: once is enough, a second press
    // would list it twice.
    std::array<QString, kLineCount> m_blocked;
};
