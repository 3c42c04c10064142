#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QFileSystemModel;
class QFrame;
class QListWidget;
class QPushButton;
class QTreeView;
class MediaPlayer;
class PlayerControls;
class RecordingPlayer;
struct Core;

// The browse window: lists every ".wav" file of a folder and plays the chosen one
// on the program's one media player. Closing it leaves playback going on.
class frmBrows : public QDialog {
public:
    frmBrows(Core& core, MediaPlayer& device, QWidget* owner);
    ~frmBrows() override;

    // The folder shown in `Dir1` and listed in `File1`, without a trailing "/".
    QString folder() const { return m_folder; }
    // A `Dir1` change: `File1` lists that folder.
    void setFolder(const QString& folder);
    // `File1` is read again.
    void refreshFiles();
    // `mmuDelete`: the chosen file goes at once, without asking.
    void mmuDelete_Click();
    // "Save as": the chosen file in the format every phone plays.
    void mmuSaveAs_Click();
    // `Command1`: the folder in the desktop's file manager, or a message that
    // there is none.
    void Command1_Click();

    // Opens a folder in the desktop's file manager; `none` runs, perhaps later,
    // when nothing could open it (replaced in tests).
    std::function<void(const QString& folder, std::function<void()> none)> explore;
    // Told the full path of each file `mmuDelete` removed.
    std::function<void(const QString& path)> deleted;

    QComboBox* Drive1 = nullptr;
    QTreeView* Dir1 = nullptr;
    QListWidget* File1 = nullptr;
    QPushButton* Command1 = nullptr;
    QFrame* playerFrame = nullptr;
    PlayerControls* player = nullptr;
    std::unique_ptr<RecordingPlayer> logic;

private:
    void Form_Load();
    void showMenu(const QPoint& at);

    Core& m_core;
    QFileSystemModel* m_dirs = nullptr;
    QString m_folder;
};
