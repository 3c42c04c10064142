#include "app/frmMain.h"

#include "app/Startup.h"
#include "app/gui/Banner.h"
#include "audio/RecordingName.h"
#include "base/Clock.h"
#include "base/Core.h"
#include "base/MessageBox.h"
#include "base/SettingsStore.h"
#include "base/StatusJournal.h"
#include "base/gui/WholeLineToolTip.h"
#include "playback/gui/PlayerControls.h"
#include "playback/gui/PlayerIcons.h"
#include "rules/Away.h"
#include "rules/GreetingRules.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

namespace {

// The window's twips at 15 per pixel. These are Qt's device-independent pixels,
// which Qt scales by the screen's device pixel ratio, so the window keeps its
// proportions and stays sharp on a high-density screen.
constexpr int px(int twips)
{
    return twips / 15;
}

QRect twips(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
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

QPushButton* makeButton(QWidget* parent, const char* name, const char* toolTip, QRect at)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    if (toolTip)
        b->setToolTip(QString::fromLatin1(toolTip));
    b->setGeometry(at);
    return b;
}

} // namespace

frmMain::frmMain(Core& core, Startup& startup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_core(core), m_startup(startup)
{
    setObjectName(QStringLiteral("frmMain"));
    setFixedSize(px(9480), px(6795));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#frmMain { background: silver; }"));
    setFocusPolicy(Qt::StrongFocus);

    Frame4 = new QFrame(this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Frame4->setFrameShape(QFrame::Box);
    Frame4->setFrameShadow(QFrame::Sunken);
    Frame4->setGeometry(twips(165, -60, 7815, 1320));
    Picture2 = new QLabel(Frame4);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(twips(135, 210, 7560, 1005));
    Picture2->setPixmap(DrawBanner(Picture2->size(), devicePixelRatioF()));
    Picture2->setToolTip(QStringLiteral("Welcome to my website"));
    Picture2->setCursor(Qt::PointingHandCursor);
    Picture2->installEventFilter(this);

    lstLastTen = makeList(this, "lstLastTen", QStringLiteral("font: 9.75pt sans-serif;"));
    lstLastTen->setGeometry(twips(135, 1335, 4245, 1980));
    lstUnread =
        makeList(this, "lstUnread",
                 QStringLiteral("font: bold 8.25pt sans-serif; text-decoration: underline;"));
    lstUnread->setGeometry(twips(135, 3405, 4245, 2010));
    lstStatus = makeList(this, "lstStatus", QStringLiteral("font: 9.75pt sans-serif;"));
    lstStatus->setGeometry(twips(4515, 1335, 3540, 5340));
    ShowCutLinesWhole(*lstStatus);
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setStyleSheet(QStringLiteral(
        "QFrame#Picture1 { background: rgb(0, 0, 64); } QLabel { color: white; }"
        " QToolButton { background: silver; border: 1px solid gray; border-radius: 2px; }"
        " QToolButton:disabled { background: rgb(128, 128, 144); }"));
    Picture1->setGeometry(twips(135, 5520, 4245, 1170));
    player = new PlayerControls(m_core, Picture1);
    player->setGeometry(Picture1->rect());
    cmdBrows =
        PlayerControls::makePictureButton(player, "cmdBrows", DrawPlayerIcon(PlayerIcon::Browse));
    player->buttonRow()->addWidget(cmdBrows);
    Label1 = player->Label1;
    Label2 = player->Label2;

    cmdParam = makeButton(this, "cmdParam", "Setup", twips(8160, 1470, 1215, 405));
    cmdLog = makeButton(this, "cmdLog", "View Log", twips(8160, 2400, 1215, 405));
    cmdBackup = makeButton(this, "cmdBackup", "Backup", twips(8160, 3330, 1215, 405));
    cmdDialOut = makeButton(this, "cmdDialOut", nullptr, twips(8175, 4260, 1185, 420));
    cmdHelp = makeButton(this, "cmdHelp", "Help", twips(8160, 5205, 1215, 405));
    cmdExit = makeButton(this, "cmdExit", "Exit", twips(8160, 6135, 1215, 405));

    openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    askUrl = [this](const QString& proposed) {
        return QInputDialog::getText(this, QStringLiteral("Parlowin"),
                                     QStringLiteral("Please Input Your Own URL:"),
                                     QLineEdit::Normal, proposed);
    };
    askAwayUntil = [this](const QString& proposed) {
        return QInputDialog::getText(this, QStringLiteral("Parlowin"), m_core.LoadText(1486),
                                     QLineEdit::Normal, proposed);
    };
    cmdSimLines = makeButton(this, "cmdSimLines", nullptr, twips(8160, 600, 1215, 405));
    lblBlocked = new QLabel(this);
    lblBlocked->setObjectName(QStringLiteral("lblBlocked"));
    lblBlocked->setGeometry(twips(8100, 60, 1335, 510));
    lblBlocked->setAlignment(Qt::AlignCenter);
    lblBlocked->setWordWrap(true);
    setBlockedToday(0);
    // Between Setup and View Log, where the column has room for three short lines.
    lblFreeSpace = new QLabel(this);
    lblFreeSpace->setObjectName(QStringLiteral("lblFreeSpace"));
    lblFreeSpace->setGeometry(twips(8070, 1880, 1395, 515));
    lblFreeSpace->setAlignment(Qt::AlignCenter);
    lblFreeSpace->setWordWrap(true);
    lblFreeSpace->setStyleSheet(QStringLiteral("font: 7pt sans-serif;"));
    cmdSimLines->hide();
    lblAway = new QLabel(this);
    lblAway->setObjectName(QStringLiteral("lblAway"));
    // In the gaps of the button column: the state above Help, its switch below.
    lblAway->setGeometry(twips(8100, 4695, 1335, 495));
    lblAway->setAlignment(Qt::AlignCenter);
    lblAway->setWordWrap(true);
    cmdAway = makeButton(this, "cmdAway", nullptr, twips(8160, 5655, 1215, 435));
    setAway(false, QString());

    const auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    connect(cmdParam, &QPushButton::clicked, this, [this, call] { call(cmdParam_Click); });
    connect(cmdLog, &QPushButton::clicked, this, [this, call] { call(cmdLog_Click); });
    connect(cmdBackup, &QPushButton::clicked, this, [this, call] { call(cmdBackup_Click); });
    connect(cmdDialOut, &QPushButton::clicked, this, [this, call] { call(cmdDialOut_Click); });
    connect(cmdHelp, &QPushButton::clicked, this, [this, call] { call(cmdHelp_Click); });
    connect(cmdBrows, &QToolButton::clicked, this, [this, call] { call(cmdBrows_Click); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(cmdSimLines, &QPushButton::clicked, this, [this, call] { call(cmdSimLines_Click); });
    connect(cmdAway, &QPushButton::clicked, this, [this, call] { call(cmdAway_Click); });

    connectRecordList(lstLastTen, false);
    connectRecordList(lstUnread, true);
    lstLastTen->viewport()->installEventFilter(this);
    lstUnread->viewport()->installEventFilter(this);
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
    // A click on the entry already highlighted chooses it again (its list may not
    // be the one chosen last).
    connect(list, &QListWidget::itemClicked, this, [this, list, unread] {
        if (onRecordClicked)
            onRecordClicked(unread, list->currentRow());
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
                menu.addAction(QStringLiteral("Play"), this, [this, list, unread] {
                    // As a double click on the highlighted entry; with none
                    // highlighted there is nothing to play.
                    if (list->currentRow() < 0)
                        return;
                    if (onRecordClicked)
                        onRecordClicked(unread, list->currentRow());
                    if (onPlay)
                        onPlay(unread);
                });
                const QListWidgetItem* item = list->currentItem();
                const QString number = item ? ParseRecordingName(item->text()).number : QString();
                if (!number.isEmpty() && number != QLatin1String("UNKNOWN"))
                    menu.addAction(m_core.LoadText(1927), this, [this, number] {
                        if (onBlockCaller)
                            onBlockCaller(number);
                    });
                menu.addAction(QStringLiteral("Delete"), this, [this, list, unread] {
                    const int row = list->currentRow();
                    if (row >= 0 && !list->item(row)->text().isEmpty() && onDelete)
                        onDelete(unread, row);
                });
                if (item && !item->text().isEmpty() && onKeep) {
                    const QString name = item->text();
                    QAction* keep = menu.addAction(m_core.LoadText(1552));
                    keep->setObjectName(QStringLiteral("mmuKeep"));
                    keep->setCheckable(true);
                    keep->setChecked(isKept && isKept(name));
                    connect(keep, &QAction::triggered, this,
                            [this, name](bool on) { onKeep(name, on); });
                }
                menu.addAction(m_core.LoadText(1827), this, [this, list, unread] {
                    const int row = list->currentRow();
                    if (row >= 0 && !list->item(row)->text().isEmpty() && onSaveAs)
                        onSaveAs(unread, row);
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
    player->setCaptions();
    cmdBrows->setToolTip(m_core.LoadText(1017));
}

void frmMain::attachPlayer(RecordingPlayer& recordingPlayer)
{
    player->bind(recordingPlayer);
}

const QString& frmMain::ProductUrl()
{
    static const QString url = QStringLiteral("https://parlowin.org/");
    return url;
}

void frmMain::Picture2_Click()
{
    // The built-in address, whatever the user entered as their own.
    if (openUrl)
        openUrl(ProductUrl());
}

void frmMain::Picture2_RightButton()
{
    const QString proposed =
        m_core.settings.ReadSetting(QStringLiteral("Config"), QStringLiteral("Url"), ProductUrl());
    const QString answer = askUrl ? askUrl(proposed) : QString();
    if (!answer.isEmpty())
        m_core.settings.WriteSetting(QStringLiteral("Config"), QStringLiteral("Url"), answer);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Picture2 && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton)
            Picture2_RightButton();
        else if (mouse->button() == Qt::LeftButton)
            m_bannerPressed = true;
        return true;
    }
    if (watched == Picture2 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_bannerPressed &&
            Picture2->rect().contains(mouse->position().toPoint()))
            Picture2_Click();
        m_bannerPressed = false;
        return true;
    }
    // Described when hovered, not when listed: the phone book read after the
    // lists, or changed since, names the caller of every recording.
    if (event->type() == QEvent::ToolTip && describeRecord) {
        for (QListWidget* list : {lstLastTen, lstUnread}) {
            if (watched != list->viewport())
                continue;
            const auto* help = static_cast<QHelpEvent*>(event);
            if (const QListWidgetItem* item = list->itemAt(help->pos())) {
                QToolTip::showText(help->globalPos(), describeRecord(item->text()), list);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool frmMain::Form_Load()
{
    if (!m_startup.MainWindowLoad())
        return false;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (m_minimize)
        showMinimized();
    else
        show();
    return true;
}

void frmMain::setBlockedToday(int count)
{
    lblBlocked->setText(m_core.LoadText(1926) + u' ' + QString::number(count));
}

void frmMain::setFreeSpace(const QString& text)
{
    lblFreeSpace->setText(text);
}

void frmMain::attachAway(Away& away)
{
    const auto mirror = [this, &away] { setAway(away.isOn(), away.statusText()); };
    mirror();
    connect(&away, &Away::changed, this, mirror);
    cmdAway_Click = [this, &away] {
        if (away.isOn()) {
            away.switchOff();
            return;
        }
        const QDateTime tomorrow(m_core.clock.localNow().date().addDays(1), QTime(8, 0));
        const QString until = askAwayUntil ? askAwayUntil(FormatAwayUntil(tomorrow)) : QString();
        if (until.isEmpty())
            return;
        if (const Result r = away.switchOn(until); !r)
            ShowMessage(r.error());
    };
}

void frmMain::setAway(bool on, const QString& text)
{
    lblAway->setText(text);
    lblAway->setStyleSheet(on ? QStringLiteral("font: bold 7pt sans-serif; color: rgb(160, 0, 0);")
                              : QStringLiteral("font: 7pt sans-serif;"));
    cmdAway->setText(m_core.LoadText(on ? 1479 : 1478));
}

void frmMain::setRecordLists(const QStringList& lastTen, int lastTenIndex,
                             const QStringList& unread, int unreadIndex)
{
    const auto fill = [](QListWidget* list, const QStringList& entries, int index) {
        const QSignalBlocker quiet(list);
        // Entries kept when they are the same: a click that chose one must not
        // lose the item it pressed, or its double click never arrives.
        QStringList shown;
        for (int row = 0; row < list->count(); ++row)
            shown << list->item(row)->text();
        if (shown != entries) {
            list->clear();
            list->addItems(entries);
        }
        list->setCurrentRow(index);
    };
    fill(lstLastTen, lastTen, lastTenIndex);
    fill(lstUnread, unread, unreadIndex);
}

void frmMain::addStatusLine(const QString& line)
{
    lstStatus->addItem(line);
    while (lstStatus->count() > StatusJournal::kMaxListLines)
        delete lstStatus->takeItem(0);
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
