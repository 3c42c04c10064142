#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QListWidget;
class QPushButton;
class QFrame;
class QLabel;
class QToolButton;
class PlayerControls;
class RecordingPlayer;
class Startup;
class Away;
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
    void setBlockedToday(int count);
    // The free space of the recordings' disks and what the recordings take
    // ("Free 1234 MB, recordings 56 MB"); empty hides nothing but shows nothing.
    void setFreeSpace(const QString& text);
    // Whether Away is on, as `text` says it ("Away until ..."); the button
    // beside it switches it the other way.
    void setAway(bool on, const QString& text);
    void setRecordLists(const QStringList& lastTen, int lastTenIndex, const QStringList& unread,
                        int unreadIndex);

    // What the lists and buttons ask of the other subsystems; empty ones do nothing.
    std::function<void(bool fromUnread, int index)> onRecordClicked; // also keyboard moves
    std::function<void(bool fromUnread)> onPlay;              // double click, "Play" of the menus
    std::function<void(bool fromUnread, int index)> onDelete; // "Delete" of the menus
    std::function<void(bool fromUnread, int index)> onSaveAs; // "Save as" of the menus
    // "Keep" of the menus, ticked for a recording kept whatever the retention
    // rules say: `isKept` ticks it as the menu opens, `onKeep` gets its new state.
    std::function<bool(const QString& fileName)> isKept;
    std::function<void(const QString& fileName, bool kept)> onKeep;
    std::function<void()> onPrintLog;
    std::function<void()> cmdParam_Click;
    std::function<void()> cmdLog_Click;
    std::function<void()> cmdBackup_Click;
    std::function<void()> cmdDialOut_Click;
    std::function<void()> cmdHelp_Click;
    std::function<void()> cmdSimLines_Click; // the button shows once this is set
    std::function<void()> cmdAway_Click;
    std::function<void()> cmdBrows_Click;
    // The banner: opens an address in the desktop's browser, and asks for the
    // user's own address (nothing when cancelled).
    std::function<void(const QString& url)> openUrl;
    std::function<QString(const QString& proposed)> askUrl;
    // Asks until when Away is to last ("yyyy-mm-dd hh:mm" or "always"); empty
    // when cancelled.
    std::function<QString(const QString& proposed)> askAwayUntil;
    // What hovering an entry of the recording lists shows; the file name alone
    // when unset.
    std::function<QString(const QString& fileName)> describeRecord;
    // "Block caller" of the lists' menus, with the number the recording's name holds.
    std::function<void(const QString& number)> onBlockCaller;

    // The product's web site, which the banner opens whatever the user entered.
    static const QString& ProductUrl();

    // The player panel shows and drives the program's player.
    void attachPlayer(RecordingPlayer& player);
    // The Away label shows `away` and its button switches it (asking until when).
    void attachAway(Away& away);

    QListWidget* lstLastTen = nullptr;
    QListWidget* lstUnread = nullptr;
    QListWidget* lstStatus = nullptr;
    QFrame* Frame4 = nullptr;       // the banner's frame
    QLabel* Picture2 = nullptr;     // the banner
    QLabel* lblBlocked = nullptr;   // how many calls were blocked today
    QLabel* lblFreeSpace = nullptr; // free space and what the recordings take
    QLabel* lblAway = nullptr;      // whether Away is on, and until when
    QPushButton* cmdAway = nullptr;
    QFrame* Picture1 = nullptr; // the player's panel
    PlayerControls* player = nullptr;
    QToolButton* cmdBrows = nullptr;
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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCaptions();
    void cmdExit_Click();
    void addStatusLine(const QString& line);
    void connectRecordList(QListWidget* list, bool unread);
    void Picture2_Click();
    void Picture2_RightButton();

    Core& m_core;
    Startup& m_startup;
    bool m_minimize = false;
    bool m_bannerPressed = false;
};
