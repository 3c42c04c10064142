#include "config/frmRetention.h"

#include "base/Core.h"
#include "records/RetentionRules.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Ten years and a day: beyond it a rule is the same as keeping for ever.
constexpr int kMaxDays = 3654;

QSpinBox* Days(const char* name, int value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, kMaxDays);
    box->setValue(value);
    return box;
}

} // namespace

frmRetention::frmRetention(Core& core, QWidget* parent) : QDialog(parent), m_core(core)
{
    setObjectName(QStringLiteral("frmRetention"));
    setWindowTitle(core.LoadText(1555));
    setModal(true);
    const RetentionRules rules = ReadRetentionRules(core.settings);
    txtConversations = Days("txtConversations", rules.conversationDays, this);
    txtMessages = Days("txtMessages", rules.messageDays, this);
    txtDeleted = Days("txtDeleted", rules.deletedDays, this);
    auto* form = new QFormLayout;
    const auto label = [this](int id) {
        auto* l = new QLabel(m_core.LoadText(id), this);
        l->setWordWrap(true);
        return l;
    };
    form->addRow(label(1556), txtConversations);
    form->addRow(label(1557), txtMessages);
    form->addRow(label(1558), txtDeleted);

    cmdSave = new QPushButton(core.LoadText(1077), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setDefault(true);
    auto* cmdExit = new QPushButton(core.LoadText(1014), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdExit);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    connect(cmdSave, &QPushButton::clicked, this, &frmRetention::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

void frmRetention::cmdSave_Click()
{
    WriteRetentionRules(m_core.settings, RetentionRules{txtConversations->value(),
                                                        txtMessages->value(), txtDeleted->value()});
    accept();
}
