#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QListWidget;
class QPushButton;
class QFrame;
class QLabel;
class Startup;
struct Core;

// The program's one permanent window: the record lists, the status list, the
// player panel and the column of buttons. Its load and close run the start-up and
// the shutdown; the journal roll and the automatic shutdown are the assembled
// program's (Program::timLog, Program::Timer6).
class frmMain : public QWidget {
public:
    frmMain(Core& core, Startup& startup, QWidget* parent = nullptr);
    ~frmMain() override;

    // Runs the load sequence and shows the window (minimised when asked). False
    // when start-up stopped or the program is ending.
    [[nodiscard]] bool Form_Load();

    // The record lists as the record-list code holds them; a selected index of -1
    // selects nothing. Filling them does not run the click handlers.
    void setRecordLists(const QStringList& lastTen, int lastTenIndex, const QStringList& unread,
                        int unreadIndex);

    // What the lists and buttons ask of the other subsystems; empty ones do nothing.
    std::function<void(bool fromUnread, int index)> onRecordClicked; // also keyboard moves
    std::function<void(bool fromUnread)> onPlay;              // double click, "Play" of the menus
    std::function<void(bool fromUnread, int index)> onDelete; // "Delete" of the menus
    std::function<void()> onPrintLog;
    std::function<void()> cmdParam_Click;
    std::function<void()> cmdLog_Click;
    std::function<void()> cmdBackup_Click;
    std::function<void()> cmdDialOut_Click;
    std::function<void()> cmdHelp_Click;
    std::function<void()> cmdSimLines_Click; // the button shows once this is set

    QListWidget* lstLastTen = nullptr;
    QListWidget* lstUnread = nullptr;
    QListWidget* lstStatus = nullptr;
    QFrame* Picture1 = nullptr; // the player's panel
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdParam = nullptr;
    QPushButton* cmdLog = nullptr;
    QPushButton* cmdBackup = nullptr;
    QPushButton* cmdDialOut = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdExit = nullptr;
    QPushButton* cmdSimLines = nullptr; // the line simulator, on simulated lines only

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setCaptions();
    void cmdExit_Click();
    void addStatusLine(const QString& line);
    void connectRecordList(QListWidget* list, bool unread);

    Core& m_core;
    Startup& m_startup;
    bool m_minimize = false;
};
