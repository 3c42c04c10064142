#pragma once

#include "rules/CallerLists.h"

#include <QDialog>
#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
struct Core;

// "Blocked callers": the block list and the allow list with their notes, each a
// tab; Add, Edit and Delete change the highlighted list's file at once; Import
// and Export read and write CSV. What went wrong, or how many rows an import
// took and skipped, shows in lblResult.
class frmBlockedCallers : public QDialog {
    Q_OBJECT
public:
    frmBlockedCallers(Core& core, CallerLists& lists, QWidget* parent = nullptr);

    // Asked for an entry (Add with an empty one, Edit with the row's); false when
    // cancelled. Replaceable, as are the file choices, so tests answer them.
    std::function<bool(CallerListEntry& entry)> askEntry;
    std::function<QString()> chooseImportFile;
    std::function<QString()> chooseExportFile;

    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdImport_Click();
    void cmdExport_Click();

    CallerLists::List currentList() const;

    QTabWidget* tabLists = nullptr;
    std::array<QTableWidget*, 2> tblList{}; // block list, allow list
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdExport = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* lblResult = nullptr;

private:
    void fill();
    void report(const Result& result);
    QTableWidget* currentTable() const;
    bool askEntryInWindow(CallerListEntry& entry);

    Core& m_core;
    CallerLists& m_lists;
};
