#pragma once

#include "rules/RingRuleEditor.h"

#include <QDialog>

class QListWidget;

// The ring-rule list: add a rule (frmSetTime), delete the selected one, exit.
// Fixed English texts; no close box (Escape acts as Exit or Cancel).
class frmSetRings : public QDialog {
    Q_OBJECT
public:
    frmSetRings(const QString& ringsPath, QWidget* parent = nullptr);

    void cmdAddEntry_Click();
    void cmdDeleteEntry_Click();

private:
    void showList();

    RingRuleEditor m_editor;
    QListWidget* m_lstRingEntry = nullptr;
};
