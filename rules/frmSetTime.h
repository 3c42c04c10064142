#pragma once

#include "rules/RingRuleEditor.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;

// A new ring rule: rings, from and to (hours, minutes), weekdays. A time field
// that is left with a value out of range gets the focus back; OK adds the rule to
// Rings.txt through the editor. Fixed English texts; no close box (Escape acts as Exit or Cancel).
class frmSetTime : public QDialog {
    Q_OBJECT
public:
    frmSetTime(RingRuleEditor& editor, QWidget* parent = nullptr);

    void Command1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field(RingRuleEditor::Field which) const;

    RingRuleEditor& m_editor;
    std::array<QLineEdit*, 5> m_text{};   // Text1..Text5
    std::array<QCheckBox*, 7> m_check1{}; // Check1(1..7) at [0..6]
};
