#include "playback/gui/PlayerControls.h"

#include "base/Core.h"
#include "playback/RecordingPlayer.h"
#include "playback/gui/PlayerIcons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>

QToolButton* PlayerControls::makePictureButton(QWidget* parent, const char* name, const QIcon& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setIconSize(QSize(14, 14));
    b->setFixedSize(22, 20);
    b->setAutoRaise(false);
    return b;
}

PlayerControls::PlayerControls(Core& core, QWidget* parent) : QWidget(parent), m_core(core)
{
    setObjectName(QStringLiteral("PlayerControls"));
    cmdPlay = makePictureButton(this, "cmdPlay", DrawPlayerIcon(PlayerIcon::Play));
    cmdPause = makePictureButton(this, "cmdPause", DrawPlayerIcon(PlayerIcon::Pause));
    cmdStop = makePictureButton(this, "cmdStop", DrawPlayerIcon(PlayerIcon::Stop));
    HScroll1 = new QScrollBar(Qt::Horizontal, this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    // Taking the bar is how a position is sought, so it takes the focus.
    HScroll1->setFocusPolicy(Qt::StrongFocus);
    HScroll1->setRange(0, 0);
    HScroll1->installEventFilter(this);
    Label1 = new QLabel(this);
    Label2 = new QLabel(this);
    lblFileName = new QLabel(this);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileSize = new QLabel(this);
    lblFileSize->setObjectName(QStringLiteral("lblFileSize"));
    Label3 = new QLabel(this);
    lblElapsed = new QLabel(this);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    // Room for a long recording's seconds, so the row does not shift as they count.
    lblElapsed->setMinimumWidth(
        lblElapsed->fontMetrics().horizontalAdvance(QStringLiteral("999s")));
    lblFileName->setMinimumWidth(1);
    // A recording's name with a caller's number is long for the panel: a point
    // smaller, it fits whole in the usual case.
    QFont nameFont = lblFileName->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() - 1);
    lblFileName->setFont(nameFont);
    lblFileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(lblFileName, 0, 1, 1, 3);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(lblFileSize, 1, 1);
    grid->addWidget(Label3, 1, 2);
    grid->addWidget(lblElapsed, 1, 3);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(3);
    m_buttons->addWidget(cmdPlay);
    m_buttons->addWidget(cmdPause);
    m_buttons->addWidget(cmdStop);
    auto* row = new QHBoxLayout;
    row->addLayout(m_buttons);
    row->addWidget(HScroll1, 1);
    grid->addLayout(row, 2, 0, 1, 4);
    grid->setColumnStretch(1, 1);
}

PlayerControls::~PlayerControls()
{
    // The logic may outlive the window (the main window's player does).
    if (m_player)
        m_player->setMoveFocusOn({});
}

void PlayerControls::bind(RecordingPlayer& player)
{
    m_player = &player;
    connect(cmdPlay, &QToolButton::clicked, this, [this] { m_player->cmdPlay_Click(); });
    connect(cmdPause, &QToolButton::clicked, this, [this] { m_player->cmdPause_Click(); });
    connect(cmdStop, &QToolButton::clicked, this, [this] { m_player->cmdStop_Click(); });
    connect(HScroll1, &QScrollBar::valueChanged, this,
            [this](int value) { m_player->HScroll1_Change(value); });
    connect(m_player, &RecordingPlayer::changed, this, &PlayerControls::refresh);
    player.setMoveFocusOn([this] {
        // One Tab keystroke moves the focus on, as a person would.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(HScroll1, &tab);
        if (HScroll1->hasFocus())
            HScroll1->clearFocus();
    });
    refresh();
}

void PlayerControls::setCaptions()
{
    cmdPlay->setToolTip(m_core.LoadText(1015));
    cmdStop->setToolTip(m_core.LoadText(1016));
    cmdPause->setToolTip(m_core.LoadText(1300));
    Label1->setText(m_core.LoadText(1056));
    Label2->setText(m_core.LoadText(1057));
    Label3->setText(m_core.LoadText(1982));
}

void PlayerControls::refresh()
{
    if (!m_player)
        return;
    cmdPlay->setEnabled(m_player->cmdPlayEnabled());
    cmdPause->setEnabled(m_player->cmdPauseEnabled());
    const RecordingPlayer::Bar& bar = m_player->HScroll1();
    {
        // The logic already ran Bar moved for its own changes.
        const QSignalBlocker quiet(HScroll1);
        HScroll1->setRange(bar.min, bar.max);
        HScroll1->setSingleStep(bar.smallChange);
        HScroll1->setPageStep(bar.largeChange);
        HScroll1->setValue(bar.value);
    }
    showFileName();
    lblFileSize->setText(m_player->lblFileSize());
    lblElapsed->setText(m_player->lblElapsed());
}

void PlayerControls::showFileName()
{
    // A long caller number would run past the panel: the end of the name gives
    // way, and the tool tip keeps it whole.
    const QString name = m_player ? m_player->lblFileName() : QString();
    const int room = lblFileName->contentsRect().width();
    lblFileName->setText(
        room > 0 ? lblFileName->fontMetrics().elidedText(name, Qt::ElideRight, room) : name);
    lblFileName->setToolTip(name);
}

void PlayerControls::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showFileName();
}

bool PlayerControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == HScroll1 && m_player) {
        if (event->type() == QEvent::FocusIn)
            m_player->HScroll1_GotFocus();
        else if (event->type() == QEvent::FocusOut)
            m_player->HScroll1_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}
