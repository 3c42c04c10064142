/*
 * Collects the fields of one new ring rule and hands them to the editor shared with the list
 * window. While the user types, eventFilter sends the focus back to a time field left out of
 * range; on OK, Command1_Click passes the raw text to AddRule, which makes the decision. kFields
 * ties the positions in m_text to the editor's field names, so both must keep the same order.
 */
#include "rules/frmSetTime.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using Field = RingRuleEditor::Field;

namespace {
// Text1..Text5 in order.
constexpr std::array<Field, 5> kFields{Field::Rings, Field::FromHours, Field::FromMinutes,
                                       Field::ToHours, Field::ToMinutes};
} // namespace

frmSetTime::frmSetTime(RingRuleEditor& editor, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_editor(editor)
{
    setObjectName(QStringLiteral("frmSetTime"));
    setWindowTitle(QStringLiteral("Set Time"));
    setModal(true);

    for (int i = 0; i < 5; ++i) {
        m_text[i] = new QLineEdit;
        m_text[i]->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        // One character for the rings, as a rule line has a single digit there; two for hours and
        // minutes.
        m_text[i]->setMaxLength(i == 0 ? 1 : 2);
        // The filter goes on the four time fields alone, as the ring count has no range check on
        // leaving.
        if (i > 0)
            m_text[i]->installEventFilter(this);
    }
    m_text[0]->setText(QStringLiteral("8"));

    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Rings To Answer:")), 0, 0);
    grid->addWidget(m_text[0], 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("From")), 1, 0);
    grid->addWidget(m_text[1], 1, 1);
    grid->addWidget(new QLabel(QStringLiteral(":")), 1, 2);
    grid->addWidget(m_text[2], 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("To")), 2, 0);
    grid->addWidget(m_text[3], 2, 1);
    grid->addWidget(new QLabel(QStringLiteral(":")), 2, 2);
    grid->addWidget(m_text[4], 2, 3);
    root->addLayout(grid);

    auto* days = new QHBoxLayout;
    const std::array<const char*, 7> names{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    for (int d = 0; d < 7; ++d) {
        m_check1[d] = new QCheckBox(QString::fromLatin1(names[d]));
        m_check1[d]->setObjectName(QStringLiteral("Check1_%1").arg(d + 1));
        m_check1[d]->setChecked(true);
        days->addWidget(m_check1[d]);
    }
    root->addLayout(days);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("Command1"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("Command2"));
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &frmSetTime::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, [this] { QDialog::done(QDialog::Rejected); });
}

// Field::None has no text field and gives null, which the caller must test.
QLineEdit* frmSetTime::field(Field which) const
{
    for (int i = 0; i < 5; ++i)
        if (kFields[i] == which)
            return m_text[i];
    return nullptr;
}

bool frmSetTime::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Starts at 1 to pass over the ring field.
        for (int i = 1; i < 5; ++i) {
            // The line edit is also the timer's context object, so a pending call is dropped if
            // the window is destroyed first.
            QLineEdit* edit = m_text[i];
            if (watched == edit && !RingRuleEditor::FieldInRange(kFields[i], edit->text())) {
                // Taking the focus back inside its own focus-out would fight the
                // widget that is receiving it; do it once that has settled.
                QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
            }
        }
    }
    // The event is passed on in each case, so the field still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

void frmSetTime::Command1_Click()
{
    RingRuleEditor::NewRule rule;
    rule.rings = m_text[0]->text();
    rule.fromHours = m_text[1]->text();
    rule.fromMinutes = m_text[2]->text();
    rule.toHours = m_text[3]->text();
    rule.toMinutes = m_text[4]->text();
    // Index 0 is Sunday in both arrays.
    for (int d = 0; d < 7; ++d)
        rule.days[d] = m_check1[d]->isChecked();
    const RingRuleEditor::AddResult result = m_editor.AddRule(rule);
    // The window closes only when the rule was added. Otherwise it stays open with what was typed,
    // and the focus moves to the field the editor names, if it names one.
    if (result.status == RingRuleEditor::AddStatus::Added) {
        QDialog::done(QDialog::Accepted);
        return;
    }
    if (QLineEdit* edit = field(result.focus))
        edit->setFocus();
}
