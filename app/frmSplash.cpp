/*
 * Builds a dark panel with the name and version, centres it and starts its own countdown, all in
 * the constructor. Showing it is left to the creator. When the timer ticks, the window closes and
 * control passes to the callback.
 */
#include "app/frmSplash.h"

#include "base/Clock.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

frmSplash::frmSplash(Clock& clock, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_StyledBackground);
    // The selector matches the object name set above; the two must change together.
    setStyleSheet(QStringLiteral("QWidget#frmSplash { background: rgb(0, 0, 64); }"
                                 "QLabel { color: white; }"));
    lblTitle = new QLabel(QStringLiteral("Parlowin"), this);
    lblTitle->setStyleSheet(QStringLiteral("font: bold 24pt sans-serif;"));
    lblVersion = new QLabel(VersionText(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addWidget(lblTitle, 0, Qt::AlignCenter);
    layout->addWidget(lblVersion, 0, Qt::AlignCenter);
    // Centring below uses rect(), which has its final size only after this.
    adjustSize();
    if (QScreen* screen = QWidget::screen())
        move(screen->availableGeometry().center() - rect().center());

    // Closes before calling m_onDone, which may be empty.
    m_timer1 = clock.createTimer([this] {
        m_timer1->setEnabled(false);
        close();
        if (m_onDone)
            m_onDone();
    });
    m_timer1->start(2500);
}

frmSplash::~frmSplash() = default;

QString frmSplash::VersionText()
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(PARLOWIN_VERSION_MAJOR)
        .arg(PARLOWIN_VERSION_MINOR)
        .arg(PARLOWIN_VERSION_PATCH);
}
