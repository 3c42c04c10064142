#include "config/frmGreetingRules.h"

#include "base/Core.h"
#include "base/MessageBox.h"
#include "base/gui/TextRoom.h"
#include "config/GreetingsPage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace {

QPushButton* Button(const QString& name, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// "hh:mm" (or "h:mm") as seconds since midnight; -1 when it is no time of day.
int Minutes(const QString& text)
{
    const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : -1;
}

} // namespace

frmGreetingRules::frmGreetingRules(Core& core, GreetingsPage& page, QWidget* parent)
    : QDialog(parent), m_core(core), m_page(page)
{
    setObjectName(QStringLiteral("frmGreetingRules"));
    setWindowTitle(core.LoadText(1487));
    setModal(true);
    MakeRoomForTitle(*this);
    auto* root = new QVBoxLayout(this);
    lstRules = new QListWidget;
    lstRules->setObjectName(QStringLiteral("lstRules"));
    root->addWidget(lstRules);

    auto* fields = new QHBoxLayout;
    txtFile = new QLineEdit(QStringLiteral("Closed.wav"));
    txtFile->setObjectName(QStringLiteral("txtFile"));
    txtFrom = new QLineEdit(QStringLiteral("18:00"));
    txtFrom->setObjectName(QStringLiteral("txtFrom"));
    txtTo = new QLineEdit(QStringLiteral("08:00"));
    txtTo->setObjectName(QStringLiteral("txtTo"));
    fields->addWidget(new QLabel(core.LoadText(1489)));
    fields->addWidget(txtFile, 2);
    fields->addWidget(new QLabel(QStringLiteral("From")));
    fields->addWidget(txtFrom, 1);
    fields->addWidget(new QLabel(QStringLiteral("To")));
    fields->addWidget(txtTo, 1);
    root->addLayout(fields);
    auto* days = new QHBoxLayout;
    const std::array<const char*, 7> names{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    for (int d = 0; d < 7; ++d) {
        chkDay[d] = new QCheckBox(QString::fromLatin1(names[d]));
        chkDay[d]->setObjectName(QStringLiteral("chkDay%1").arg(d + 1));
        chkDay[d]->setChecked(true);
        days->addWidget(chkDay[d]);
    }
    root->addLayout(days);

    auto* buttons = new QHBoxLayout;
    auto* cmdAdd = Button(QStringLiteral("cmdAdd"), core.LoadText(1488));
    auto* cmdDelete = Button(QStringLiteral("cmdDelete"), core.LoadText(1483));
    auto* cmdRecord = Button(QStringLiteral("cmdRecord"), core.LoadText(1482));
    auto* cmdExit = Button(QStringLiteral("cmdExit"), core.LoadText(1014));
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdRecord);
    buttons->addStretch();
    buttons->addWidget(cmdExit);
    root->addLayout(buttons);
    connect(cmdAdd, &QPushButton::clicked, this, &frmGreetingRules::cmdAdd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmGreetingRules::cmdDelete_Click);
    connect(cmdRecord, &QPushButton::clicked, this, &frmGreetingRules::cmdRecord_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);
    showList();
}

void frmGreetingRules::showList()
{
    lstRules->clear();
    for (const GreetingClockRule& rule : m_page.clockRules())
        lstRules->addItem(FormatGreetingClockRule(rule));
}

void frmGreetingRules::cmdAdd_Click()
{
    GreetingClockRule rule;
    const QString line = txtFile->text().trimmed() + QStringLiteral(",00:00:00-00:00:00");
    // The file name is checked as a line of the file would be.
    const std::optional<GreetingClockRule> named = ParseGreetingClockRule(line);
    const int from = Minutes(txtFrom->text());
    const int to = Minutes(txtTo->text());
    if (!named || from < 0 || to < 0) {
        ShowMessage(QStringLiteral("Please Input 'HH:MM'"));
        return;
    }
    rule.file = named->file;
    rule.when.fromTime = from;
    rule.when.toTime = to;
    for (int d = 0; d < 7; ++d)
        if (chkDay[d]->isChecked())
            rule.when.days += u',' + QString::number(d + 1);
    if (const Result r = m_page.addClockRule(rule); !r)
        ShowMessage(r.error());
    showList();
}

void frmGreetingRules::cmdDelete_Click()
{
    const int row = lstRules->currentRow();
    if (row < 0)
        return;
    if (const Result r = m_page.removeClockRule(row); !r)
        ShowMessage(r.error());
    showList();
}

void frmGreetingRules::cmdRecord_Click()
{
    const int row = lstRules->currentRow();
    const std::vector<GreetingClockRule> rules = m_page.clockRules();
    if (row < 0 || row >= static_cast<int>(rules.size()) || !openRecorder)
        return;
    openRecorder(this, rules[static_cast<std::size_t>(row)].file);
}
