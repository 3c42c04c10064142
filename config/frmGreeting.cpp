#include "config/frmGreeting.h"

#include "audio/gui/WavePlayback.h"
#include "audio/gui/WaveRecorder.h"
#include "base/Core.h"
#include "base/MessageBox.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QIcon RecordIcon()
{
    QPixmap face(32, 32);
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 0, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(6, 6, 20, 20);
    return QIcon(face);
}

QPushButton* PictureButton(QWidget* parent, const char* name, const QIcon& face,
                           const QString& toolTip)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(face);
    b->setIconSize(QSize(32, 32));
    b->setFixedSize(56, 48);
    b->setToolTip(toolTip);
    return b;
}

} // namespace

frmGreeting::frmGreeting(Core& core, const QString& promptFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_core(core), m_promptPath(core.dataFile(promptFile))
{
    setObjectName(QStringLiteral("frmGreeting"));
    setModal(true);
    setWindowTitle(core.LoadText(1039) + QStringLiteral(" - ") + promptFile);

    cmdPlay = PictureButton(this, "cmdPlay", style()->standardIcon(QStyle::SP_MediaPlay),
                            core.LoadText(1015));
    cmdRecord = PictureButton(this, "cmdRecord", RecordIcon(), core.LoadText(1039));
    cmdStop = PictureButton(this, "cmdStop", style()->standardIcon(QStyle::SP_MediaStop),
                            core.LoadText(1016));
    Label1 = new QLabel(core.LoadText(1058), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: blue;"));
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(300);
    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdPlay);
    buttons->addWidget(cmdRecord);
    buttons->addWidget(cmdStop);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(lblState, 0, Qt::AlignHCenter);
    layout->addWidget(Label1);

    m_recorder = new WaveRecorder({}, this);
    m_playback = new WavePlayback(this);
    connect(m_recorder, &WaveRecorder::failed, this, [this](const QString& why) {
        setIdle();
        ShowMessage(m_core.LoadText(1368) + QStringLiteral("\n") + why, QStringLiteral("Parlowin"),
                    MessageIcon::Exclamation);
    });
    connect(cmdPlay, &QPushButton::clicked, this, &frmGreeting::cmdPlay_Click);
    connect(cmdRecord, &QPushButton::clicked, this, &frmGreeting::cmdRecord_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmGreeting::cmdStop_Click);
}

frmGreeting::~frmGreeting() = default;

void frmGreeting::cmdPlay_Click()
{
    if (!QFile::exists(m_promptPath)) {
        ShowMessage(m_core.LoadText(1002), m_core.LoadText(1003), MessageIcon::Critical);
        return;
    }
    // A file the sound card cannot play is as silent as the original's ignored
    // command results; the buttons still follow the playing state.
    (void)m_playback->Play(m_promptPath);
    cmdRecord->setEnabled(false);
}

void frmGreeting::cmdRecord_Click()
{
    m_playback->Stop();
    cmdRecord->setEnabled(false);
    cmdPlay->setEnabled(false);
    if (const Result started = m_recorder->Start(m_promptPath); !started) {
        setIdle();
        ShowMessage(m_core.LoadText(1367) + QStringLiteral("\n") + started.error(),
                    QStringLiteral("Parlowin"), MessageIcon::Exclamation);
        return;
    }
    recorderBusy = true;
    lblState->setText(m_core.LoadText(1369));
}

void frmGreeting::cmdStop_Click()
{
    if (recorderBusy) {
        const Result saved = m_recorder->Stop();
        setIdle();
        if (!saved)
            ShowMessage(m_core.LoadText(1368) + QStringLiteral("\n") + saved.error(),
                        QStringLiteral("Parlowin"), MessageIcon::Exclamation);
        return;
    }
    m_playback->Stop();
    setIdle();
}

void frmGreeting::setIdle()
{
    recorderBusy = false;
    lblState->clear();
    cmdRecord->setEnabled(true);
    cmdPlay->setEnabled(true);
}

void frmGreeting::closeEvent(QCloseEvent* event)
{
    m_recorder->Cancel();
    m_playback->Stop();
    recorderBusy = false;
    event->accept();
}

void frmGreeting::reject()
{
    m_recorder->Cancel();
    m_playback->Stop();
    recorderBusy = false;
    QDialog::reject();
}
