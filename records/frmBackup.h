#pragma once

#include "records/RecordingArchive.h"
#include "records/RecordingBackup.h"

#include <QDialog>
#include <functional>

class Catalogue;
class QCheckBox;
class QDateEdit;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;
class RecordLists;
struct Core;

// Backup of the recordings: copies or moves every ".wav" of the recording folder
// into the folder chosen in Dir1, with a progress window that can stop it; or
// archives the recordings of the days dtFrom to dtTo there as MP3 files with a
// CSV of their catalogue rows, removing them (with the box ticked) once the
// copies are checked. The window stays open for further backups; Cancel closes it.
class frmBackup : public QDialog {
    Q_OBJECT
public:
    // `lists` (may be null) loses the entries of the files a move took away.
    frmBackup(Core& core, RecordLists* lists, QWidget* parent = nullptr);

    // The target folder, as choosing it in Dir1 sets it; File1 shows its files.
    void setTargetFolder(const QString& folder);
    QString targetFolder() const { return m_target; }

    void OKButton_Click();
    void cmdArchive_Click();

    // What the archive reads and writes; without a catalogue it cannot run.
    Catalogue* catalogue = nullptr;
    recordingarchive::Codec codec;

    // The questions the window asks; replaceable so a test can answer them.
    // confirm: the OK / Cancel question before a backup, true for OK.
    std::function<bool(const QString& text)> confirm;
    recordingbackup::AskOverwrite askOverwrite;
    // Told the names a move took from the recording folder `from` to `to`.
    std::function<void(const QStringList& names, const QString& from, const QString& to)> moved;

    QTreeView* Dir1 = nullptr;
    QListWidget* File1 = nullptr;
    QLabel* lblTarget = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* OKButton = nullptr;
    QDateEdit* dtFrom = nullptr;
    QDateEdit* dtTo = nullptr;
    QPushButton* cmdArchive = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void revealTarget();
    void fillFiles();
    bool askOkCancel(const QString& text);
    recordingbackup::Overwrite askReplace(const QString& name);

    Core& m_core;
    RecordLists* m_lists;
    QFileSystemModel* m_folders = nullptr;
    QString m_target;
    bool m_targetShown = false; // Dir1 has scrolled to the target once
};
