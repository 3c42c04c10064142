#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;
struct Core;

// Setup's retention page: how many days recordings are kept, stored in the
// settings section "Retention" when saved and used from the next daily run on.
class frmRetention : public QDialog {
    Q_OBJECT
public:
    explicit frmRetention(Core& core, QWidget* parent = nullptr);

    // Stores the three rules and closes.
    void cmdSave_Click();

    QSpinBox* txtConversations = nullptr;
    QSpinBox* txtMessages = nullptr;
    QSpinBox* txtDeleted = nullptr;
    QPushButton* cmdSave = nullptr;

private:
    Core& m_core;
};
