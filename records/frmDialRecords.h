#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
struct Core;

// The last ten numbers dialled and received, oldest first, as the settings hold
// them when the window opens. Select (or a double click) on an entry closes the
// window accepted with that number in chosenNumber(), which the dial-out window
// then dials; without a selection Select does nothing.
class frmDialRecords : public QDialog {
public:
    explicit frmDialRecords(Core& core, QWidget* parent = nullptr);
    ~frmDialRecords() override;

    QString chosenNumber() const { return m_chosen; }

    QListWidget* lstMade = nullptr;
    QListWidget* lstReceived = nullptr;
    QPushButton* cmdMade = nullptr;
    QPushButton* cmdReceived = nullptr;

private:
    void choose(QListWidget* list);

    QString m_chosen;
};
