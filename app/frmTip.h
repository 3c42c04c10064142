#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
struct Core;

// The notes shown at every start until a recording folder has been saved: first
// the recording notice and the legal-use statement with Exit and Agree, then,
// once agreed, the hardware notes with Ok. cmdOK is both the default and the
// Escape button, so Escape means Exit before Agree and Ok after it.
class frmTip : public QDialog {
    Q_OBJECT
public:
    explicit frmTip(Core& core, QWidget* parent = nullptr);

    // True once Agree was pressed and the window closed with Ok. A window closed
    // any other way (Exit, Escape or the close box before Agree) was refused, and
    // the program ends.
    bool agreed() const { return m_agreed; }

    void cmdNextTip_Click();
    void cmdOK_Click();
    // Escape and the close box press cmdOK.
    void reject() override;

    QLabel* lblTipText = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdNextTip = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Core& m_core;
    bool m_agreed = false;
    bool m_closing = false;
};
