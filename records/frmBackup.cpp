/*
 * Shows the dialog that copies, moves or archives recordings into a folder picked from a tree.
 * m_target holds the chosen folder; setTargetFolder changes it and brings label, tree and file
 * list into line, whether the change came from code or from a click in the tree. The two action
 * buttons confirm first, then run recordingbackup::Run or recordingarchive::Write on this thread
 * behind a progress dialog whose Cancel button stops the work between recordings. Afterwards the
 * record lists drop what left the recording folder, a failure is shown and the file list is read
 * again.
 */
#include "records/frmBackup.h"

#include "base/Clock.h"
#include "base/Core.h"
#include "base/MessageBox.h"
#include "base/NumericText.h"
#include "base/SettingsStore.h"
#include "records/Catalogue.h"
#include "records/RecordLists.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

using namespace recordingbackup;

namespace {

const QString kConfig = QStringLiteral("Config");
const QString kCopyMove = QStringLiteral("CopyMove");

} // namespace

frmBackup::frmBackup(Core& core, RecordLists* lists, QWidget* parent)
    : QDialog(parent), m_core(core), m_lists(lists)
{
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(core.LoadText(1034));
    setModal(true);

    auto* frame = new QGroupBox(core.LoadText(1035), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folders->setRootPath(QStringLiteral("/"));
    Dir1 = new QTreeView(frame);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(m_folders);
    // Column 0 is the folder's name; the model's other columns are hidden.
    for (int column = 1; column < m_folders->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->header()->hide();
    Dir1->setMinimumSize(260, 260);
    File1 = new QListWidget(frame);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setMinimumWidth(220);
    File1->setSelectionMode(QAbstractItemView::NoSelection);
    lblTarget = new QLabel(frame);
    lblTarget->setObjectName(QStringLiteral("lblTarget"));
    lblTarget->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* pickers = new QGridLayout(frame);
    pickers->addWidget(Dir1, 0, 0);
    pickers->addWidget(File1, 0, 1);
    pickers->addWidget(lblTarget, 1, 0, 1, 2);

    Check1 = new QCheckBox(core.LoadText(1036), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    OKButton = new QPushButton(core.LoadText(1037), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(core.LoadText(1038), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    // The archive of a range of days; a month up to today unless chosen.
    const QDate today = core.clock.localNow().date();
    const auto dateEdit = [this](const char* name, const QDate& day) {
        auto* edit = new QDateEdit(day, this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        return edit;
    };
    // addMonths() keeps to the days a month has: on 2026-03-31 the range starts at 2026-02-28.
    dtFrom = dateEdit("dtFrom", today.addMonths(-1));
    dtTo = dateEdit("dtTo", today);
    cmdArchive = new QPushButton(core.LoadText(1559), this);
    cmdArchive->setObjectName(QStringLiteral("cmdArchive"));
    auto* archive = new QHBoxLayout;
    archive->addWidget(new QLabel(core.LoadText(1560), this));
    archive->addWidget(dtFrom);
    archive->addWidget(new QLabel(core.LoadText(1561), this));
    archive->addWidget(dtTo);
    archive->addStretch();
    archive->addWidget(cmdArchive);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Check1);
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(archive);
    layout->addLayout(buttons);

    // Set before toggled is connected, so loading the stored choice does not write it back. A
    // stored value other than 1 leaves the box clear.
    Check1->setChecked(
        NumericValue(core.settings.ReadSetting(kConfig, kCopyMove, QStringLiteral("0"))) == 1);
    // Kept as soon as it changes, so leaving the box by any way keeps the choice.
    connect(Check1, &QCheckBox::toggled, this, [this](bool on) {
        m_core.settings.WriteSetting(kConfig, kCopyMove,
                                     on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    // This also fires when the code itself sets the current index, so setTargetFolder is entered a
    // second time from revealTarget; the comparison of indexes there ends the round.
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    setTargetFolder(m_folders->filePath(current));
            });
    // The folder tree fills in the background: each time a folder on the way to the
    // target has been read the target is scrolled to again, until its own folder is.
    // Folders a user opens later are not on that way, so browsing stays put.
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // For the target /home/user/backup, loading "/" and "/home" each scrolls again, and
        // loading "/home/user", the folder that lists the target, is the last to do so.
        if (m_targetShown || !(m_target + u'/').startsWith(loaded))
            return;
        m_targetShown = QFileInfo(m_target).absolutePath() == loaded;
        const QModelIndex index = m_folders->index(m_target);
        Dir1->setCurrentIndex(index);
        Dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    });
    connect(OKButton, &QPushButton::clicked, this, &frmBackup::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdArchive, &QPushButton::clicked, this, &frmBackup::cmdArchive_Click);

    // The click handlers ask through these two callables and not through the boxes directly, so
    // putting another function in place changes the answer without a box.
    confirm = [this](const QString& text) { return askOkCancel(text); };
    askOverwrite = [this](const QString& name) { return askReplace(name); };

    // Comes last because it uses the label, the tree and the file list, and relies on the
    // connections made above.
    setTargetFolder(QDir::homePath());
}

void frmBackup::setTargetFolder(const QString& folder)
{
    // The cleaned form has no trailing slash and no doubled ones, which the path comparisons in
    // the directoryLoaded handler count on.
    m_target = QDir::cleanPath(folder);
    m_targetShown = false;
    lblTarget->setText(m_target);
    // After a click in the tree the current index is already the target's, and the tree is left as
    // the user has it. Otherwise revealTarget moves it there.
    if (Dir1->currentIndex() != m_folders->index(m_target))
        revealTarget();
    fillFiles();
}

void frmBackup::revealTarget()
{
    const QModelIndex index = m_folders->index(m_target);
    // The model knows no such folder, so the tree stays where it is, though m_target and the label
    // have already changed.
    if (!index.isValid())
        return;
    // Opening the folders on the way makes the tree read them; a tree not yet laid
    // out only notes what is open, so this runs again once the window shows.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        Dir1->expand(up);
    Dir1->setCurrentIndex(index);
    Dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void frmBackup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero timer fires once control is back in the event loop, after the show event has been
    // dealt with. Clearing m_targetShown lets folders that load from then on scroll to the target
    // again.
    QTimer::singleShot(0, this, [this] {
        m_targetShown = false;
        revealTarget();
    });
}

void frmBackup::fillFiles()
{
    File1->clear();
    // Lists files of every type in the target, not just recordings, but leaves out hidden ones,
    // such as a partial copy whose name starts with a dot.
    File1->addItems(QDir(m_target).entryList(QDir::Files, QDir::Name));
}

bool frmBackup::askOkCancel(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Parlowin"), text, QMessageBox::NoButton,
                    this);
    QPushButton* ok = box.addButton(m_core.LoadText(1037), QMessageBox::AcceptRole);
    box.addButton(m_core.LoadText(1038), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.exec();
    // Closing the box without choosing OK counts as a no.
    return box.clickedButton() == ok;
}

Overwrite frmBackup::askReplace(const QString& name)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Parlowin"),
                    m_core.LoadText(1354) + QStringLiteral("\n\n") + name, QMessageBox::NoButton,
                    this);
    QPushButton* yes = box.addButton(m_core.LoadText(1355), QMessageBox::YesRole);
    QPushButton* all = box.addButton(m_core.LoadText(1356), QMessageBox::YesRole);
    QPushButton* no = box.addButton(m_core.LoadText(1357), QMessageBox::NoRole);
    box.addButton(m_core.LoadText(1038), QMessageBox::RejectRole);
    // Enter keeps the existing file; overwriting takes a deliberate choice.
    box.setDefaultButton(no);
    box.exec();
    if (box.clickedButton() == yes)
        return Overwrite::Yes;
    if (box.clickedButton() == all)
        return Overwrite::YesToAll;
    if (box.clickedButton() == no)
        return Overwrite::No;
    // Reached by the Cancel button and by closing the box, so either one stops the whole backup
    // and not just this file.
    return Overwrite::Cancel;
}

void frmBackup::OKButton_Click()
{
    const bool move = Check1->isChecked();
    if (!confirm(m_core.LoadText(move ? 1088 : 1087)))
        return;
    const QString source = m_core.lineTable.saveFolder;
    // Run refuses the same folder too, but with a plain error text; testing here gives the user a
    // message from the text table.
    if (IsSameFolder(source, m_target)) {
        ShowMessage(m_core.LoadText(1360), QStringLiteral("Parlowin"), MessageIcon::Exclamation);
        return;
    }

    // The maximum of 1 is a placeholder: the count is known once Run makes its first call, which
    // sets the real one.
    QProgressDialog progress(m_core.LoadText(1358), m_core.LoadText(1038), 0, 1, this);
    progress.setObjectName(QStringLiteral("frmBackupProgress"));
    progress.setWindowTitle(m_core.LoadText(1034));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    const Report report = Run(source, m_target, move ? Mode::Move : Mode::Copy, askOverwrite,
                              [&progress](int index, int count, const QString& name) {
                                  progress.setMaximum(count);
                                  // The closing call has an empty name, so the label keeps the
                                  // last recording's.
                                  if (!name.isEmpty())
                                      progress.setLabelText(name);
                                  // For a modal progress dialog setValue() also processes pending
                                  // events, which is how a click on Cancel gets through during the
                                  // run. It must therefore come before wasCanceled(). A click made
                                  // while the third file is being copied is seen before the fourth
                                  // begins.
                                  progress.setValue(index);
                                  return !progress.wasCanceled();
                              });
    // Takes the progress dialog away before a message box can open, also when Run stopped early.
    progress.reset();

    // Done before the failure is looked at: if the fourth of ten files fails, the first three have
    // still left the source folder and their entries must go. A copy leaves the lists alone.
    if (move && m_lists)
        m_lists->RemoveMovedRecordings(report.done);
    if (move && moved && !report.done.isEmpty())
        moved(report.done, source, m_target);
    if (!report.failure.ok()) {
        QString text = m_core.LoadText(1359);
        // The name is empty when Run refused the target before it reached a recording.
        if (!report.failedName.isEmpty())
            text += QStringLiteral(" ") + report.failedName;
        text += QStringLiteral("\n") + report.failure.error();
        ShowMessage(text, QStringLiteral("Parlowin"), MessageIcon::Exclamation);
    }
    fillFiles();
}

void frmBackup::cmdArchive_Click()
{
    // The box that turns a copy into a move also decides here whether the recordings are removed
    // after archiving. It is read once, so the question asked and the work done agree.
    const bool remove = Check1->isChecked();
    if (!confirm(m_core.LoadText(remove ? 1565 : 1564)))
        return;
    const auto failed = [this](const QString& why) {
        ShowMessage(m_core.LoadText(1563) + QStringLiteral("\n") + why, QStringLiteral("Parlowin"),
                    MessageIcon::Exclamation);
    };
    // Both codec functions are needed before anything starts: one makes each MP3, the other
    // measures it afterwards.
    if (!catalogue || !catalogue->isOpen() || !codec.toMp3 || !codec.decodedMs) {
        failed(QStringLiteral("the catalogue of calls is not open"));
        return;
    }
    // The dates may be entered in either order: from 2026-03-31 to 2026-03-01 becomes 2026-03-01
    // to 2026-03-31.
    recordingarchive::Range range{std::min(dtFrom->date(), dtTo->date()),
                                  std::max(dtFrom->date(), dtTo->date())};
    const ResultOr<std::vector<CallRow>> rows = recordingarchive::RowsOfRange(*catalogue, range);
    if (!rows) {
        failed(rows.error());
        return;
    }
    QProgressDialog progress(m_core.LoadText(1559), m_core.LoadText(1038), 0,
                             static_cast<int>(rows.value().size()), this);
    progress.setObjectName(QStringLiteral("frmArchiveProgress"));
    progress.setWindowTitle(m_core.LoadText(1034));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // The namespace is written out because recordingbackup, opened above, has a Report of its own.
    // The maximum was set from the rows, so the callback ignores the count it is given.
    const recordingarchive::Report report =
        recordingarchive::Write(*catalogue, rows.value(), range, m_target, codec, remove,
                                m_core.clock.localNow(), [&progress](int index, int) {
                                    progress.setValue(index);
                                    return !progress.wasCanceled();
                                });
    progress.reset();
    // `removed` names what is really gone from the recording folder, so the lists follow it
    // whatever the rest of the report says.
    if (!report.removed.isEmpty() && m_lists)
        m_lists->RemoveMovedRecordings(report.removed);
    if (!report.failure.ok()) {
        failed((report.failedName.isEmpty() ? QString() : report.failedName + u' ') +
               report.failure.error());
    } else if (!report.cancelled) {
        ShowMessage(QStringLiteral("%1 %2\n%3")
                        .arg(m_core.LoadText(1562))
                        .arg(report.written.size())
                        .arg(QDir(m_target).filePath(report.csv)),
                    QStringLiteral("Parlowin"));
    }
    // The list is filled on request and does not follow the disk, so new MP3 and CSV files show up
    // through this call.
    fillFiles();
}
