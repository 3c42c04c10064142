#pragma once

#include <QDialog>
#include <array>
#include <functional>

class GreetingsPage;
class QCheckBox;
class QLineEdit;
class QListWidget;
struct Core;

// The small window that edits Greetings.txt: its rules listed, a rule added from
// a file name, two times and the weekdays, the selected one deleted, and the
// selected rule's file recorded.
class frmGreetingRules : public QDialog {
    Q_OBJECT
public:
    frmGreetingRules(Core& core, GreetingsPage& page, QWidget* parent = nullptr);

    std::function<void(QWidget* owner, const QString& fileName)> openRecorder;

    void cmdAdd_Click();
    void cmdDelete_Click();
    void cmdRecord_Click();

    QListWidget* lstRules = nullptr;
    QLineEdit* txtFile = nullptr;
    QLineEdit* txtFrom = nullptr; // "hh:mm"
    QLineEdit* txtTo = nullptr;
    std::array<QCheckBox*, 7> chkDay{}; // Sunday .. Saturday, digits 1 .. 7

private:
    void showList();

    Core& m_core;
    GreetingsPage& m_page;
};
