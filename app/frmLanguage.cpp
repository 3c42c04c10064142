#include "app/frmLanguage.h"

#include "base/Core.h"
#include "base/SettingsStore.h"
#include "base/gui/TextRoom.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

frmLanguage::frmLanguage(Core& core, std::function<void()> onChosen, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_core(core),
      m_onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("frmLanguage"));
    setWindowTitle(QStringLiteral("Select Language"));
    auto* layout = new QVBoxLayout(this);
    const QString captions[] = {QStringLiteral("English"), QStringLiteral("中文(GB)"),
                                QStringLiteral("中文(BIG5)")};
    for (int n = 0; n < 3; ++n) {
        Option1[n] = new QRadioButton(captions[n], this);
        Option1[n]->setObjectName(QStringLiteral("Option1_%1").arg(n));
        layout->addWidget(Option1[n]);
    }
    Option1[0]->setChecked(true);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    layout->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    MakeRoomForTitle(*this);
    adjustSize();
    if (QScreen* screen = QWidget::screen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmLanguage::Command1_Click()
{
    if (m_chosen)
        return;
    int n = 0;
    for (int i = 0; i < 3; ++i)
        if (Option1[i]->isChecked())
            n = i;
    m_core.settings.SaveConfig(QStringLiteral("Config"), QStringLiteral("Language"),
                               QString::number(n));
    m_core.texts.setLanguageBase(n * 1000);
    m_chosen = true;
    close();
    if (m_onChosen)
        m_onChosen();
}

void frmLanguage::closeEvent(QCloseEvent* event)
{
    // No control box: the window manager's close does not end the choice.
    if (m_chosen)
        event->accept();
    else
        event->ignore();
}
