/*
 * Runs a modal dialog with two states on one pair of buttons. cmdNextTip_Click moves it from the
 * first to the second, and nothing moves it back. The ways out shown here, the OK button, reject()
 * and the close box, meet in cmdOK_Click, which reads the state from that button's caption.
 */
#include "app/frmTip.h"

#include "base/Core.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// 15 twips make a pixel at 96 dpi: 7035 gives 469 and 3300 gives 220.
constexpr int px(int twips)
{
    return twips / 15;
}

} // namespace

frmTip::frmTip(Core& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_core(core)
{
    setObjectName(QStringLiteral("frmTip"));
    setWindowTitle(QStringLiteral("Parlowin"));
    setModal(true);
    setMinimumSize(px(7035), px(3300));

    auto* Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setStyleSheet(QStringLiteral("QFrame#Picture1 { background: white; }"));
    auto* picture = new QLabel(Picture1);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);
    lblTipText = new QLabel(Picture1);
    lblTipText->setObjectName(QStringLiteral("lblTipText"));
    lblTipText->setWordWrap(true);
    lblTipText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblTipText->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0); background: white;"));
    lblTipText->setMinimumWidth(px(7035) - 90);
    auto* panel = new QHBoxLayout(Picture1);
    panel->addWidget(picture);
    panel->addWidget(lblTipText, 1);

    // Text 1047 must differ from text 1037 in every language, or the first state would count as
    // agreed.
    cmdOK = new QPushButton(core.LoadText(1047), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdNextTip = new QPushButton(core.LoadText(1050), this);
    cmdNextTip->setObjectName(QStringLiteral("cmdNextTip"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdNextTip);
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Picture1, 1);
    layout->addLayout(buttons);

    lblTipText->setText(core.LoadText(1054) + QStringLiteral("\n") + core.LoadText(1059));

    connect(cmdNextTip, &QPushButton::clicked, this, &frmTip::cmdNextTip_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmTip::cmdOK_Click);
}

void frmTip::cmdNextTip_Click()
{
    cmdOK->setText(m_core.LoadText(1037));
    // A fresh install greets with the built-in greeting; the notes say how to
    // replace it with one's own.
    lblTipText->setText(m_core.LoadText(1051) + QStringLiteral("\n") + m_core.LoadText(1052) +
                        QStringLiteral("\n") + m_core.LoadText(1053) + QStringLiteral("\n") +
                        m_core.LoadText(1493));
    cmdNextTip->setEnabled(false);
}

void frmTip::cmdOK_Click()
{
    // The caption tells the two states apart, in whatever language it reads.
    m_agreed = cmdOK->text() == m_core.LoadText(1037);
    // Set before the dialog ends, so that a close event on the way doesn't press the button again.
    // It is never reset: one object serves one showing.
    m_closing = true;
    // The base class is named because this class's reject() does nothing once m_closing is set.
    if (m_agreed)
        QDialog::accept();
    else
        QDialog::reject();
}

void frmTip::reject()
{
    if (!m_closing)
        cmdOK_Click();
}

void frmTip::closeEvent(QCloseEvent* event)
{
    if (!m_closing)
        cmdOK_Click();
    event->accept();
}
