#pragma once

#include "config/GreetingsPage.h"

#include <QDialog>
#include <functional>

class Away;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class GreetingChooser;
struct Core;

// Setup's greeting page: every greeting with Play, Record and Delete, which one
// plays now for each kind of caller and why, a warning while the owner has
// recorded none, and Away's end. A view of GreetingsPage and Away.
class frmGreetings : public QDialog {
    Q_OBJECT
public:
    frmGreetings(Core& core, const GreetingChooser& chooser, Away& away, QWidget* parent = nullptr);

    // Opens the recorder for a file of the data folder, owned by `owner`.
    std::function<void(QWidget* owner, const QString& fileName)> openRecorder;
    // Plays a file on the computer's sound output.
    std::function<void(const QString& path)> play;
    // Asks before a greeting is deleted; yes when unset.
    std::function<bool(const QString& question)> confirm;

    // Lists the files and the choices again, as they stand now.
    void refresh();
    void cmdAway_Click();
    void cmdGreetingRules_Click();

    QLabel* lblOwnGreeting = nullptr;
    QLabel* lblNowOther = nullptr;
    QLabel* lblNowKnown = nullptr;
    QLabel* lblNowWithheld = nullptr;
    QLabel* lblAway = nullptr;
    QLineEdit* txtAwayUntil = nullptr;
    QPushButton* cmdAway = nullptr;
    QPushButton* cmdGreetingRules = nullptr;
    // Per listed file, in entries() order: Play, Record, Delete.
    QList<QPushButton*> cmdPlay, cmdRecord, cmdDelete;

private:
    Core& m_core;
    const GreetingChooser& m_chooser;
    GreetingsPage m_page;
    Away& m_away;
    QGridLayout* m_list = nullptr;
};
