#pragma once

#include <QDialog>
#include <array>

class DialOut;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
struct Core;

// The dial-out window: the number field, the keypad, the line choice, Dial, Drop
// Call and Exit, what became of a busy or unanswered far end, and the phone book.
// Modal to the window that owns it only (the main window), so windows of their
// own, such as the simulated lines' far end, stay usable during a call; without
// a close box: the only way out is Exit, which refuses while a call is being
// dialled. Everything it does is the model's (DialOut); the window shows it and
// forwards the presses.
class frmDialOut : public QDialog {
public:
    frmDialOut(Core& core, DialOut& model, QWidget* parent = nullptr);
    ~frmDialOut() override;

    QLineEdit* txtDialOut = nullptr;
    std::array<QPushButton*, 10> cmdNum{};
    QPushButton* cmdStar = nullptr;
    QPushButton* cmdHash = nullptr;
    QPushButton* cmdComma = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdRecords = nullptr;
    QLabel* lblFarEnd = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* cmdDial = nullptr;
    QPushButton* cmdDrop = nullptr;
    QPushButton* cmdExit = nullptr;
    QListWidget* lstPBName = nullptr;
    QListWidget* lstPBTele = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdSelect = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override; // Escape is Exit, never a way round it
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    void selectRow(int row);
    void cmdExit_Click();
    void cmdAdd_Click();
    void cmdRecords_Click();

    Core& m_core;
    DialOut& m_model;
    bool m_closing = false;
};
