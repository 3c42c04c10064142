#pragma once

#include "records/gui/LinePrinter.h"

#include <QDialog>

class QListWidget;
class QPushButton;
struct Core;

// The log viewer: the files of the log folder, the lines of the one shown, and
// printing and deleting them. Modal, without a close box: Exit leaves it. Status
// lines keep arriving while it is open; showing today's file reads what the
// journal has written so far.
class frmViewLog : public QDialog {
    Q_OBJECT
public:
    frmViewLog(Core& core, PrinterFactory printers = {}, QWidget* parent = nullptr);

    // Fills List1 with the lines of the file selected in File1 (Command1, a double
    // click, "Display").
    void ShowSelected();
    // "Delete": the selected file goes at once, without a question.
    void DeleteSelected();
    void cmdPrintLog_Click();

    QListWidget* File1 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* cmdPrintLog = nullptr;
    QPushButton* cmdExit = nullptr;

private:
    void fillFiles();

    Core& m_core;
    PrinterFactory m_printers;
    QString m_folder;
};
