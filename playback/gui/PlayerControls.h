#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollBar;
class QToolButton;
struct Core;
class RecordingPlayer;

// The controls of one player host (the main window's panel, the browse window's
// frame): picture buttons `cmdPlay`, `cmdPause`, `cmdStop`, the position bar
// `HScroll1` and the labels. They show the state of a RecordingPlayer and hand it
// their events; the logic is all there.
class PlayerControls : public QWidget {
public:
    PlayerControls(Core& core, QWidget* parent = nullptr);
    ~PlayerControls() override;

    // The logic these controls show; once, before the window is used.
    void bind(RecordingPlayer& player);
    // Tool tips and captions from the text table.
    void setCaptions();
    // The row of picture buttons, where a host adds its own (the main window's
    // `cmdBrows`).
    QHBoxLayout* buttonRow() const { return m_buttons; }

    QToolButton* cmdPlay = nullptr;
    QToolButton* cmdPause = nullptr;
    QToolButton* cmdStop = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblFileName = nullptr;
    QLabel* lblFileSize = nullptr;
    QLabel* Label3 = nullptr;     // caption of lblElapsed
    QLabel* lblElapsed = nullptr; // how far the file has played

    static QToolButton* makePictureButton(QWidget* parent, const char* name, const QIcon& icon);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void showFileName();

    Core& m_core;
    // Cleared when the logic goes first: a window's children outlive its members.
    QPointer<RecordingPlayer> m_player;
    QHBoxLayout* m_buttons = nullptr;
};
