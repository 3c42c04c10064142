#include "playback/frmBrows.h"

#include "base/Core.h"
#include "base/MessageBox.h"
#include "base/SettingsStore.h"
#include "playback/RecordingPlayer.h"
#include "playback/gui/FileManager.h"
#include "playback/gui/PlayerControls.h"
#include "playback/gui/SaveAsPhoneAudio.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>

frmBrows::frmBrows(Core& core, MediaPlayer& device, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::CustomizeWindowHint),
      m_core(core)
{
    setObjectName(QStringLiteral("frmBrows"));
    setModal(true);

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    // The mounted file systems stand for the drives.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !volume.rootPath().startsWith(u"/proc") &&
            !volume.rootPath().startsWith(u"/sys") && !volume.rootPath().startsWith(u"/dev") &&
            !volume.rootPath().startsWith(u"/run"))
            Drive1->addItem(volume.rootPath());
    }
    if (Drive1->findText(QStringLiteral("/")) < 0)
        Drive1->insertItem(0, QStringLiteral("/"));

    m_dirs = new QFileSystemModel(this);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirs->setRootPath(QStringLiteral("/"));
    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(m_dirs);
    for (int column = 1; column < m_dirs->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->header()->hide();

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setContextMenuPolicy(Qt::CustomContextMenu);
    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));

    playerFrame = new QFrame(this);
    playerFrame->setObjectName(QStringLiteral("playerFrame"));
    playerFrame->setFrameShape(QFrame::StyledPanel);
    player = new PlayerControls(core, playerFrame);
    auto* frameLayout = new QGridLayout(playerFrame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    frameLayout->addWidget(player);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Drive1, 0, 0);
    grid->addWidget(Dir1, 1, 0);
    grid->addWidget(File1, 0, 1, 2, 1);
    grid->addWidget(playerFrame, 2, 0);
    grid->addWidget(Command1, 2, 1, Qt::AlignBottom);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    grid->setRowStretch(1, 1);
    resize(640, 400);

    RecordingPlayer::Host host;
    host.fileName = [this] {
        const QListWidgetItem* chosen = File1->currentItem();
        return chosen ? chosen->text() : QString();
    };
    host.fullPath = [this](const QString& name) { return m_folder + u'/' + name; };
    logic = std::make_unique<RecordingPlayer>(core, device, std::move(host));
    player->bind(*logic);

    explore = [](const QString& folder, std::function<void()> none) {
        (void)OpenInFileManager(folder, std::move(none));
    };

    connect(Drive1, &QComboBox::textActivated, this, [this](const QString& drive) {
        // A drive that cannot be read keeps the folder shown.
        if (QDir(drive).isReadable())
            setFolder(drive);
    });
    // The tree reads folders in the background: once the shown folder's parents
    // are read, it is brought into view.
    connect(m_dirs, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        if (m_folder.startsWith(path))
            Dir1->scrollTo(m_dirs->index(m_folder), QAbstractItemView::PositionAtCenter);
    });
    connect(Dir1, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { setFolder(m_dirs->filePath(index)); });
    connect(File1, &QListWidget::itemDoubleClicked, this, [this] { logic->cmdPlay_Click(); });
    connect(File1, &QWidget::customContextMenuRequested, this, &frmBrows::showMenu);
    connect(Command1, &QPushButton::clicked, this, &frmBrows::Command1_Click);

    Form_Load();
}

frmBrows::~frmBrows() = default;

void frmBrows::Form_Load()
{
    Command1->setText(m_core.LoadText(1086));
    setWindowTitle(m_core.LoadText(1055));
    player->setCaptions();
    QString start =
        m_core.settings.ReadSetting(QStringLiteral("Config"), QStringLiteral("SaveFile"));
    if (start.isEmpty() || !QDir(start).exists())
        start = m_core.dataFolder;
    setFolder(start);
    if (parentWidget()) {
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.center() - rect().center());
    }
}

void frmBrows::setFolder(const QString& folder)
{
    m_folder = QDir::cleanPath(folder);
    const QModelIndex index = m_dirs->index(m_folder);
    Dir1->setCurrentIndex(index);
    Dir1->scrollTo(index);
    for (int i = 0; i < Drive1->count(); ++i) {
        const QString drive = Drive1->itemText(i);
        if (m_folder.startsWith(drive) &&
            (Drive1->currentIndex() < 0 || drive.size() > Drive1->currentText().size() ||
             !m_folder.startsWith(Drive1->currentText())))
            Drive1->setCurrentIndex(i);
    }
    refreshFiles();
}

void frmBrows::refreshFiles()
{
    const QString chosen = File1->currentItem() ? File1->currentItem()->text() : QString();
    File1->clear();
    // "*.wav" matches whatever the letters' case, as the platform's file lists did.
    File1->addItems(QDir(m_folder).entryList({QStringLiteral("*.wav")}, QDir::Files,
                                             QDir::Name | QDir::IgnoreCase));
    const QList<QListWidgetItem*> again = File1->findItems(chosen, Qt::MatchExactly);
    if (!chosen.isEmpty() && !again.isEmpty())
        File1->setCurrentItem(again.first());
}

void frmBrows::showMenu(const QPoint& at)
{
    QMenu mmuBrow(this);
    mmuBrow.setObjectName(QStringLiteral("mmuBrow"));
    mmuBrow.addAction(QStringLiteral("Play"), this, [this] { logic->cmdPlay_Click(); });
    mmuBrow.addAction(QStringLiteral("Delete"), this, &frmBrows::mmuDelete_Click);
    mmuBrow.addAction(m_core.LoadText(1827), this, &frmBrows::mmuSaveAs_Click);
    mmuBrow.exec(File1->viewport()->mapToGlobal(at));
}

void frmBrows::mmuDelete_Click()
{
    const QListWidgetItem* chosen = File1->currentItem();
    if (!chosen)
        return;
    // A file that cannot be removed stays listed; the refresh shows what is there.
    const QString path = m_folder + u'/' + chosen->text();
    if (QFile::remove(path) && deleted)
        deleted(path);
    refreshFiles();
}

void frmBrows::mmuSaveAs_Click()
{
    if (const QListWidgetItem* chosen = File1->currentItem())
        (void)SaveRecordingAsPhoneAudio(this, m_core, m_folder + u'/' + chosen->text());
}

void frmBrows::Command1_Click()
{
    if (!explore)
        return;
    // The answer may come after this window closed; the core lives for the run.
    const Core& core = m_core;
    explore(m_folder, [&core, folder = m_folder] {
        ShowMessage(core.LoadText(1983) + u'\n' + QDir::toNativeSeparators(folder),
                    core.LoadText(1055), MessageIcon::Exclamation);
    });
}
