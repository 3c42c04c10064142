#include "app/frmMain.h"

#include "app/Clock.h"
#include "app/Core.h"
#include "app/Startup.h"
#include "app/StatusJournal.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The window's twips at 15 per pixel.
constexpr int px(int twips)
{
    return twips / 15;
}

QListWidget* makeList(QWidget* parent, const char* name, const QString& font)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setStyleSheet(
        QStringLiteral("QListWidget { background: rgb(0, 0, 64); color: white; %1 }").arg(font));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* toolTip)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    if (toolTip)
        b->setToolTip(QString::fromLatin1(toolTip));
    b->setFixedSize(px(1215), px(405));
    return b;
}

} // namespace

frmMain::frmMain(Core& core, Startup& startup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_core(core), m_startup(startup)
{
    setObjectName(QStringLiteral("frmMain"));
    resize(px(9480), px(6795));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#frmMain { background: silver; }"));
    setFocusPolicy(Qt::StrongFocus);

    lstLastTen = makeList(this, "lstLastTen", QStringLiteral("font: 9.75pt sans-serif;"));
    lstUnread =
        makeList(this, "lstUnread",
                 QStringLiteral("font: bold 8.25pt sans-serif; text-decoration: underline;"));
    lstStatus = makeList(this, "lstStatus", QStringLiteral("font: 9.75pt sans-serif;"));
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setStyleSheet(QStringLiteral("background: rgb(0, 0, 64); color: white;"));
    Picture1->setFixedHeight(px(1170));
    Label1 = new QLabel(Picture1);
    Label2 = new QLabel(Picture1);
    auto* playerLayout = new QVBoxLayout(Picture1);
    playerLayout->addWidget(Label1);
    playerLayout->addWidget(Label2);

    cmdParam = makeButton(this, "cmdParam", "Setup");
    cmdLog = makeButton(this, "cmdLog", "View Log");
    cmdBackup = makeButton(this, "cmdBackup", "Backup");
    cmdDialOut = makeButton(this, "cmdDialOut", nullptr);
    cmdHelp = makeButton(this, "cmdHelp", "Help");
    cmdExit = makeButton(this, "cmdExit", "Exit");
    cmdSimLines = makeButton(this, "cmdSimLines", nullptr);
    cmdSimLines->hide();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(px(135), px(135), px(135), px(105));
    grid->addWidget(lstLastTen, 0, 0);
    grid->addWidget(lstUnread, 1, 0);
    grid->addWidget(Picture1, 2, 0);
    grid->addWidget(lstStatus, 0, 1, 3, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b :
         {cmdSimLines, cmdParam, cmdLog, cmdBackup, cmdDialOut, cmdHelp, cmdExit}) {
        buttons->addStretch();
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 0, 2, 3, 1);
    grid->setColumnStretch(0, 4245);
    grid->setColumnStretch(1, 3540);

    const auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    connect(cmdParam, &QPushButton::clicked, this, [this, call] { call(cmdParam_Click); });
    connect(cmdLog, &QPushButton::clicked, this, [this, call] { call(cmdLog_Click); });
    connect(cmdBackup, &QPushButton::clicked, this, [this, call] { call(cmdBackup_Click); });
    connect(cmdDialOut, &QPushButton::clicked, this, [this, call] { call(cmdDialOut_Click); });
    connect(cmdHelp, &QPushButton::clicked, this, [this, call] { call(cmdHelp_Click); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(cmdSimLines, &QPushButton::clicked, this, [this, call] { call(cmdSimLines_Click); });

    connectRecordList(lstLastTen, false);
    connectRecordList(lstUnread, true);
    connect(lstStatus, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Print"), this, [this] {
            if (onPrintLog)
                onPrintLog();
        });
        menu.exec(lstStatus->viewport()->mapToGlobal(at));
    });

    for (const QString& line : m_core.journal.lines())
        addStatusLine(line);
    connect(&m_core.journal, &StatusJournal::lineAdded, this, &frmMain::addStatusLine);

    m_startup.hooks().SetCaptions = [this] { setCaptions(); };
    m_startup.hooks().MinimizeMainWindow = [this] { m_minimize = true; };
}

frmMain::~frmMain()
{
    m_startup.hooks().SetCaptions = nullptr;
    m_startup.hooks().MinimizeMainWindow = nullptr;
}

void frmMain::connectRecordList(QListWidget* list, bool unread)
{
    connect(list, &QListWidget::currentRowChanged, this, [this, unread](int row) {
        if (onRecordClicked)
            onRecordClicked(unread, row);
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this, list, unread] {
        if (onRecordClicked)
            onRecordClicked(unread, list->currentRow());
        if (onPlay)
            onPlay(unread);
    });
    // A right click leaves the selection alone: the menu acts on the highlighted entry.
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list, unread](const QPoint& at) {
                QMenu menu(this);
                menu.setObjectName(QString::fromLatin1(unread ? "mmuFile1" : "mmuFile"));
                menu.addAction(QStringLiteral("Play"), this, [this, unread] {
                    if (onPlay)
                        onPlay(unread);
                });
                menu.addAction(QStringLiteral("Delete"), this, [this, list, unread] {
                    const int row = list->currentRow();
                    if (row >= 0 && !list->item(row)->text().isEmpty() && onDelete)
                        onDelete(unread, row);
                });
                menu.exec(list->viewport()->mapToGlobal(at));
            });
}

void frmMain::setCaptions()
{
    setWindowTitle(m_core.LoadText(1004));
    lstLastTen->setToolTip(m_core.LoadText(1005));
    lstStatus->setToolTip(m_core.LoadText(1006));
    lstUnread->setToolTip(m_core.LoadText(1100));
    cmdParam->setText(m_core.LoadText(1009));
    cmdLog->setText(m_core.LoadText(1010));
    cmdBackup->setText(m_core.LoadText(1011));
    cmdHelp->setText(m_core.LoadText(1013));
    cmdExit->setText(m_core.LoadText(1014));
    cmdDialOut->setText(m_core.LoadText(1083));
    cmdSimLines->setText(m_core.LoadText(1398));
    Label1->setText(m_core.LoadText(1056));
    Label2->setText(m_core.LoadText(1057));
}

bool frmMain::Form_Load()
{
    if (!m_startup.MainWindowLoad())
        return false;
    if (m_minimize)
        showMinimized();
    else
        show();
    return true;
}

void frmMain::setRecordLists(const QStringList& lastTen, int lastTenIndex,
                             const QStringList& unread, int unreadIndex)
{
    const auto fill = [](QListWidget* list, const QStringList& entries, int index) {
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(entries);
        list->setCurrentRow(index);
    };
    fill(lstLastTen, lastTen, lastTenIndex);
    fill(lstUnread, unread, unreadIndex);
}

void frmMain::addStatusLine(const QString& line)
{
    lstStatus->addItem(line);
    // The newest event selected, so the list scrolls to it.
    lstStatus->setCurrentRow(lstStatus->count() - 1);
}

void frmMain::cmdExit_Click()
{
    close();
    // A window that was never shown gets no close event; the shutdown runs once.
    m_startup.Shutdown();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    m_startup.Shutdown();
    event->accept();
}

void frmMain::keyPressEvent(QKeyEvent* event)
{
    if (event->text() == QStringLiteral("d")) {
        cmdDialOut->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
