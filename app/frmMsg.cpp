/*
 * Shows one text in a small centred window and lets two timers take it away. A notice starts
 * m_timer2, which closes the window; a completion starts m_timer1, which hides it and hands over
 * to the main window's timer. While a notice is up m_timer2 is enabled, and CloseNotice goes by
 * that alone.
 */
#include "app/frmMsg.h"

#include "base/Clock.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

frmMsg::frmMsg(Clock& clock, Timer& mainTimer6, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_mainTimer6(mainTimer6)
{
    setObjectName(QStringLiteral("frmMsg"));
    setWindowTitle(QStringLiteral("Parlowin"));
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg);
    resize(360, 120);

    m_timer1 = clock.createTimer([this] {
        hide();
        m_timer1->setEnabled(false);
        m_mainTimer6.setEnabled(true);
    });
    m_timer1->setInterval(2000);
    m_timer2 = clock.createTimer([this] {
        m_timer2->setEnabled(false);
        close();
    });
    m_timer2->setInterval(50000);
}

frmMsg::~frmMsg() = default;

void frmMsg::showText(const QString& text)
{
    lblMsg->setText(text);
    if (QScreen* screen = QWidget::screen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

void frmMsg::ShowNotice(const QString& text)
{
    showText(text);
    m_timer2->setEnabled(true);
}

void frmMsg::CloseNotice()
{
    // ShowCompleted switches m_timer2 off, so a completion that has replaced the notice gets past
    // here untouched.
    if (!m_timer2->isEnabled())
        return;
    m_timer2->setEnabled(false);
    close();
}

void frmMsg::ShowCompleted(const QString& text)
{
    showText(text);
    m_timer1->setEnabled(true);
    m_timer2->setEnabled(false);
}
