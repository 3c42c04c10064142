#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

struct Core;
class MediaPlayer;
class Timer;

// `MyMedia player`: the logic of one player host (the main window's panel
// `Picture1`, or the browse window `frmBrows`) over the program's one media
// player, which both hosts share. It holds the state of the host's controls; the
// window shows that state and calls the handlers below for its controls' events.
// Every change of that state is announced by `changed`.
//
// The position bar `HScroll1` counts whole seconds. Setting its value from here
// (Poll, Stop) runs Bar moved as the window's change event would.
class RecordingPlayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 500;      // tmMMTIMER
    static constexpr int kSeekHoldMs = 1000; // tmPlay

    // What differs between the hosts.
    struct Host {
        // The name to play: the main window's `selectedRecord`, the browser's
        // chosen file; empty plays nothing.
        std::function<QString()> fileName;
        // The name's full path.
        std::function<QString(const QString& name)> fullPath;
        // Main window only: a missing file is reported ("File not found") and not
        // played. The browser lists only files that exist.
        bool reportMissingFile = false;
        // Main window only: playing has started (an unheard entry becomes heard).
        std::function<void()> started;
        // Moves the keyboard focus off the bar, as a Tab keystroke to the window.
        std::function<void()> moveFocusOn;
    };

    struct Bar {
        int value = 0;
        int min = 0;
        int max = 0;
        int smallChange = 1;
        int largeChange = 1;
    };

    RecordingPlayer(Core& core, MediaPlayer& device, Host host, QObject* parent = nullptr);
    ~RecordingPlayer() override;
    // The window that shows the bar, once it exists.
    void setMoveFocusOn(std::function<void()> moveFocusOn);

    // The controls' events.
    void cmdPlay_Click();
    void cmdPause_Click();
    void cmdStop_Click();
    void tmMMTIMER_Timer(); // Poll
    // The user moved the bar (or the keyboard did).
    void HScroll1_Change(int value);
    void HScroll1_GotFocus();  // Seek begins
    void tmPlay_Timer();       // Seek ends
    void HScroll1_LostFocus(); // Resume

    // The state of the host's controls.
    bool cmdPlayEnabled() const { return m_playEnabled; }
    bool cmdPauseEnabled() const { return m_pauseEnabled; }
    const Bar& HScroll1() const { return m_bar; }
    const QString& lblFileName() const { return m_fileName; }
    const QString& lblFileSize() const { return m_fileSize; }
    // How far the file has played, in whole seconds as the length is shown
    // ("5s"); empty before the first file.
    const QString& lblElapsed() const { return m_elapsed; }
    bool playerPaused() const { return m_playerPaused; }
    Timer& tmMMTIMER() { return *m_tmMMTIMER; }
    Timer& tmPlay() { return *m_tmPlay; }

signals:
    void changed();

private:
    void setBarValue(int value);
    void setElapsed(std::int64_t positionMs);
    void barMoved();
    void setButtons(bool play, bool pause);
    // The mode word's first characters compared as the player expects them: the
    // device's English word, or the interface language's own word for it.
    bool modeIs(const QString& mode, const char* word, int textId) const;

    Core& m_core;
    MediaPlayer& m_device;
    Host m_host;
    std::unique_ptr<Timer> m_tmMMTIMER;
    std::unique_ptr<Timer> m_tmPlay;
    bool m_playEnabled = true;
    bool m_pauseEnabled = true;
    bool m_playerPaused = false;
    Bar m_bar;
    QString m_fileName;
    QString m_fileSize;
    QString m_elapsed;
};
