/*
 * Shows the block list and the allow list in two tabs and passes each change on to CallerLists,
 * which holds the entries. A button handler asks for its input through a replaceable function,
 * calls the list that belongs to the current tab and hands the result to report, which shows an
 * error or clears the label and then refills both tables. Table rows stand in the order of the
 * entries, so a row number serves directly as the entry index. The tab index decides both the list
 * and the table, and these must stay in step.
 */
#include "rules/frmBlockedCallers.h"

#include "base/Core.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Auto-default is switched off so that Enter in the dialog does not press whichever button has the
// focus.
QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// Anything but 1 counts as the block list, also the -1 that a tab widget gives when it has no
// current tab.
CallerLists::List ListAt(int index)
{
    return index == 1 ? CallerLists::List::Allowed : CallerLists::List::Blocked;
}

} // namespace

frmBlockedCallers::frmBlockedCallers(Core& core, CallerLists& lists, QWidget* parent)
    : QDialog(parent), m_core(core), m_lists(lists)
{
    setObjectName(QStringLiteral("frmBlockedCallers"));
    setWindowTitle(core.LoadText(1928));
    setModal(true);

    tabLists = new QTabWidget(this);
    tabLists->setObjectName(QStringLiteral("tabLists"));
    // The loop index is at once the tab position, the place in tblList and the argument of ListAt;
    // a different tab order would send edits to the wrong list.
    for (int i = 0; i < 2; ++i) {
        auto* table = new QTableWidget(0, 2, tabLists);
        table->setObjectName(i == 0 ? QStringLiteral("tblBlocked") : QStringLiteral("tblAllowed"));
        table->setHorizontalHeaderLabels({core.LoadText(1934), core.LoadText(1935)});
        table->horizontalHeader()->setStretchLastSection(true);
        table->verticalHeader()->hide();
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        // Cells cannot be edited in place, because text typed there would change the table without
        // reaching m_lists.
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setColumnWidth(0, 200);
        // The clicked cell is not passed on: cmdEdit_Click takes the current row, which the double
        // click has just set.
        connect(table, &QTableWidget::cellDoubleClicked, this, [this] { cmdEdit_Click(); });
        tblList[static_cast<std::size_t>(i)] = table;
        tabLists->addTab(table, core.LoadText(i == 0 ? 1932 : 1933));
    }

    cmdAdd = Button(this, "cmdAdd", core.LoadText(1936));
    cmdEdit = Button(this, "cmdEdit", core.LoadText(1937));
    cmdDelete = Button(this, "cmdDelete", core.LoadText(1938));
    cmdImport = Button(this, "cmdImport", core.LoadText(1939));
    cmdExport = Button(this, "cmdExport", core.LoadText(1940));
    cmdClose = Button(this, "cmdClose", core.LoadText(1941));
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setWordWrap(true);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdDelete, cmdImport, cmdExport})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* row = new QHBoxLayout;
    row->addWidget(tabLists, 1);
    row->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(lblResult);
    resize(560, 360);

    connect(cmdAdd, &QPushButton::clicked, this, &frmBlockedCallers::cmdAdd_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmBlockedCallers::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmBlockedCallers::cmdDelete_Click);
    connect(cmdImport, &QPushButton::clicked, this, &frmBlockedCallers::cmdImport_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmBlockedCallers::cmdExport_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    // The defaults open real windows. They are set at the end of construction, so a caller
    // replaces them afterwards; the handlers treat an empty function as a cancelled question.
    askEntry = [this](CallerListEntry& entry) { return askEntryInWindow(entry); };
    chooseImportFile = [this] {
        return QFileDialog::getOpenFileName(this, m_core.LoadText(1939), {},
                                            QStringLiteral("CSV (*.csv);;* (*)"));
    };
    chooseExportFile = [this] {
        return QFileDialog::getSaveFileName(this, m_core.LoadText(1940),
                                            QStringLiteral("callers.csv"),
                                            QStringLiteral("CSV (*.csv)"));
    };
    m_lists.Refresh(); // what a person wrote into the files meanwhile is shown too
    fill();
}

CallerLists::List frmBlockedCallers::currentList() const
{
    return ListAt(tabLists->currentIndex());
}

QTableWidget* frmBlockedCallers::currentTable() const
{
    return tblList[tabLists->currentIndex() == 1 ? 1 : 0];
}

// Rebuilds both tables, not just the visible one. Setting the row count drops surplus rows, and
// setItem takes ownership of the new item and deletes the one it replaces.
void frmBlockedCallers::fill()
{
    for (int i = 0; i < 2; ++i) {
        QTableWidget* table = tblList[static_cast<std::size_t>(i)];
        const std::vector<CallerListEntry>& entries = m_lists.entries(ListAt(i));
        table->setRowCount(static_cast<int>(entries.size()));
        for (int r = 0; r < static_cast<int>(entries.size()); ++r) {
            const CallerListEntry& e = entries[static_cast<std::size_t>(r)];
            // Plain text items: a pattern or note is shown, never interpreted.
            table->setItem(r, 0, new QTableWidgetItem(e.pattern));
            table->setItem(r, 1, new QTableWidgetItem(e.note));
        }
    }
}

// Success clears the label, so an old error does not linger. The tables are refilled after a
// failure too, so that they show what m_lists then holds.
void frmBlockedCallers::report(const Result& result)
{
    lblResult->setText(result ? QString() : m_core.LoadText(1946) + u' ' + result.error());
    fill();
}

void frmBlockedCallers::cmdAdd_Click()
{
    CallerListEntry entry;
    // Cancelling changes neither the list nor the message in lblResult.
    if (askEntry && askEntry(entry))
        report(m_lists.Add(currentList(), entry));
}

void frmBlockedCallers::cmdEdit_Click()
{
    const int row = currentTable()->currentRow();
    const std::vector<CallerListEntry>& entries = m_lists.entries(currentList());
    // currentRow is -1 when no row is current. The upper bound guards the indexing below in case
    // the table shows more rows than the list has entries.
    if (row < 0 || row >= static_cast<int>(entries.size()))
        return;
    // The window edits a copy; the stored entry changes through Replace alone, so a cancelled edit
    // leaves it as it was.
    CallerListEntry entry = entries[static_cast<std::size_t>(row)];
    if (askEntry && askEntry(entry))
        report(m_lists.Replace(currentList(), row, entry));
}

void frmBlockedCallers::cmdDelete_Click()
{
    const int row = currentTable()->currentRow();
    if (row >= 0)
        report(m_lists.Remove(currentList(), row));
}

void frmBlockedCallers::cmdImport_Click()
{
    // An empty path stands for a cancelled choice, here as in the export.
    const QString path = chooseImportFile ? chooseImportFile() : QString();
    if (path.isEmpty())
        return;
    int added = 0;
    int skipped = 0;
    const Result imported = m_lists.Import(currentList(), path, added, skipped);
    // report has to run before the counts are shown, since it clears the label on success. After a
    // failed import its error text stays.
    report(imported);
    if (imported)
        lblResult->setText(QStringLiteral("%1 %2, %3 %4")
                               .arg(m_core.LoadText(1942))
                               .arg(added)
                               .arg(m_core.LoadText(1943))
                               .arg(skipped));
}

void frmBlockedCallers::cmdExport_Click()
{
    const QString path = chooseExportFile ? chooseExportFile() : QString();
    if (!path.isEmpty())
        report(m_lists.Export(currentList(), path));
}

// The default for askEntry. The text fields start with the entry's present values, which are empty
// for Add.
bool frmBlockedCallers::askEntryInWindow(CallerListEntry& entry)
{
    QDialog ask(this);
    ask.setWindowTitle(m_core.LoadText(1928));
    auto* pattern = new QLineEdit(entry.pattern, &ask);
    pattern->setObjectName(QStringLiteral("txtPattern"));
    auto* note = new QLineEdit(entry.note, &ask);
    note->setObjectName(QStringLiteral("txtNote"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    auto* form = new QFormLayout(&ask);
    form->addRow(m_core.LoadText(1934), pattern);
    form->addRow(m_core.LoadText(1935), note);
    form->addRow(buttons);
    // On Cancel the entry is not touched. On OK the text is taken as typed, without a check of the
    // pattern here.
    if (ask.exec() != QDialog::Accepted)
        return false;
    entry = {pattern->text(), note->text()};
    return true;
}
