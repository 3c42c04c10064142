#include "config/frmGreetings.h"

#include "base/Clock.h"
#include "base/Core.h"
#include "base/MessageBox.h"
#include "base/gui/TextRoom.h"
#include "config/frmGreetingRules.h"
#include "rules/Away.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* Button(const QString& name, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QLabel* Label(const QString& name, const QString& text = {})
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

frmGreetings::frmGreetings(Core& core, const GreetingChooser& chooser, Away& away, QWidget* parent)
    : QDialog(parent), m_core(core), m_chooser(chooser), m_page(core, chooser), m_away(away)
{
    setObjectName(QStringLiteral("frmGreetings"));
    setWindowTitle(core.LoadText(1481));
    setModal(true);
    MakeRoomForTitle(*this);
    auto* root = new QVBoxLayout(this);
    lblOwnGreeting = Label(QStringLiteral("lblOwnGreeting"), core.LoadText(1485));
    lblOwnGreeting->setStyleSheet(QStringLiteral("color: rgb(160, 0, 0);"));
    root->addWidget(lblOwnGreeting);
    m_list = new QGridLayout;
    root->addLayout(m_list);

    root->addWidget(Label(QStringLiteral("lblNowPlays"), core.LoadText(1484)));
    auto* now = new QGridLayout;
    lblNowOther = Label(QStringLiteral("lblNowOther"));
    lblNowKnown = Label(QStringLiteral("lblNowKnown"));
    lblNowWithheld = Label(QStringLiteral("lblNowWithheld"));
    now->addWidget(Label({}, core.LoadText(1492)), 0, 0);
    now->addWidget(lblNowOther, 0, 1);
    now->addWidget(Label({}, core.LoadText(1490)), 1, 0);
    now->addWidget(lblNowKnown, 1, 1);
    now->addWidget(Label({}, core.LoadText(1491)), 2, 0);
    now->addWidget(lblNowWithheld, 2, 1);
    root->addLayout(now);

    lblAway = Label(QStringLiteral("lblAway"));
    root->addWidget(lblAway);
    root->addWidget(Label({}, core.LoadText(1486)));
    auto* awayRow = new QHBoxLayout;
    txtAwayUntil = new QLineEdit;
    txtAwayUntil->setObjectName(QStringLiteral("txtAwayUntil"));
    cmdAway = Button(QStringLiteral("cmdAway"), {});
    awayRow->addWidget(txtAwayUntil, 1);
    awayRow->addWidget(cmdAway);
    root->addLayout(awayRow);
    connect(cmdAway, &QPushButton::clicked, this, &frmGreetings::cmdAway_Click);

    auto* buttons = new QHBoxLayout;
    cmdGreetingRules = Button(QStringLiteral("cmdGreetingRules"), core.LoadText(1487));
    auto* cmdExit = Button(QStringLiteral("cmdExit"), core.LoadText(1014));
    buttons->addWidget(cmdGreetingRules);
    buttons->addStretch();
    buttons->addWidget(cmdExit);
    root->addLayout(buttons);
    connect(cmdGreetingRules, &QPushButton::clicked, this, &frmGreetings::cmdGreetingRules_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_away, &Away::changed, this, &frmGreetings::refresh);
    refresh();
}

void frmGreetings::refresh()
{
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    cmdPlay.clear();
    cmdRecord.clear();
    cmdDelete.clear();
    int row = 0;
    for (const GreetingEntry& e : m_page.entries()) {
        const QString state =
            e.state == GreetingFileState::Usable ? QString() : m_chooser.stateText(e.state);
        m_list->addWidget(Label({}, e.file), row, 0);
        m_list->addWidget(
            Label({}, state.isEmpty() ? e.role : e.role + QStringLiteral(" · ") + state), row, 1);
        auto* playButton = Button(QStringLiteral("cmdPlay_%1").arg(row), m_core.LoadText(1015));
        auto* recordButton = Button(QStringLiteral("cmdRecord_%1").arg(row), m_core.LoadText(1482));
        auto* deleteButton = Button(QStringLiteral("cmdDelete_%1").arg(row), m_core.LoadText(1483));
        playButton->setEnabled(e.state == GreetingFileState::Usable);
        deleteButton->setEnabled(e.state != GreetingFileState::Missing);
        m_list->addWidget(playButton, row, 2);
        m_list->addWidget(recordButton, row, 3);
        m_list->addWidget(deleteButton, row, 4);
        cmdPlay << playButton;
        cmdRecord << recordButton;
        cmdDelete << deleteButton;
        const QString file = e.file;
        connect(playButton, &QPushButton::clicked, this, [this, file] {
            if (play)
                play(m_core.dataFile(file));
        });
        connect(recordButton, &QPushButton::clicked, this, [this, file] {
            if (openRecorder)
                openRecorder(this, file);
            refresh();
        });
        connect(deleteButton, &QPushButton::clicked, this, [this, file] {
            if (confirm && !confirm(m_core.LoadText(1496) + u' ' + file))
                return;
            if (const Result r = m_page.remove(file); !r)
                ShowMessage(r.error());
            refresh();
        });
        ++row;
    }
    lblOwnGreeting->setVisible(!m_page.hasOwnGreeting());
    lblNowOther->setText(m_page.nowPlays({false, false}));
    lblNowKnown->setText(m_page.nowPlays({true, false}));
    lblNowWithheld->setText(m_page.nowPlays({false, true}));
    lblAway->setText(m_away.statusText());
    const bool on = m_away.isOn();
    cmdAway->setText(m_core.LoadText(on ? 1479 : 1478));
    txtAwayUntil->setEnabled(!on);
    if (on) {
        txtAwayUntil->setText(m_away.setting());
    } else if (txtAwayUntil->text().isEmpty()) {
        const QDateTime now = m_core.clock.localNow();
        txtAwayUntil->setText(FormatAwayUntil(QDateTime(now.date().addDays(1), QTime(8, 0))));
    }
}

void frmGreetings::cmdAway_Click()
{
    if (m_away.isOn()) {
        m_away.switchOff();
        txtAwayUntil->clear();
    } else if (const Result r = m_away.switchOn(txtAwayUntil->text()); !r) {
        ShowMessage(r.error());
    }
    refresh();
}

void frmGreetings::cmdGreetingRules_Click()
{
    frmGreetingRules rules(m_core, m_page, this);
    rules.openRecorder = openRecorder;
    rules.exec();
    refresh();
}
