#pragma once

#include <QWidget>
#include <array>
#include <functional>

class QPushButton;
class QRadioButton;
struct Core;

// The language window of the very first start. Its captions are fixed: it is
// shown before any language is known. It cannot be closed except through OK.
class frmLanguage : public QWidget {
public:
    // onChosen runs after the choice is stored and languageBase is set; it opens
    // the main window (without splash).
    frmLanguage(Core& core, std::function<void()> onChosen, QWidget* parent = nullptr);

    std::array<QRadioButton*, 3> Option1{};
    QPushButton* Command1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Command1_Click();

    Core& m_core;
    std::function<void()> m_onChosen;
    bool m_chosen = false;
};
