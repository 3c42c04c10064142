/*
 * Shows log files on the left and the lines of one of them on the right, and prints or deletes
 * from there. File1 holds bare file names that are joined to m_folder whenever a file is read or
 * deleted. List1 holds the lines last loaded, and printing takes them from there instead of
 * reading the file again. The button, the double click and the context menu all lead to the same
 * methods, which act on the current item of File1.
 */
#include "records/frmViewLog.h"

#include "base/Core.h"
#include "base/MessageBox.h"
#include "base/gui/WholeLineToolTip.h"
#include "records/LogFolder.h"

#include <QGridLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

frmViewLog::frmViewLog(Core& core, PrinterFactory printers, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_core(core),
      m_printers(std::move(printers)), m_folder(logfolder::Path(core.dataFolder))
{
    setObjectName(QStringLiteral("frmViewLog"));
    setWindowTitle(core.LoadText(1046));
    setModal(true);

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setContextMenuPolicy(Qt::CustomContextMenu);
    File1->setMinimumWidth(140);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setStyleSheet(
        QStringLiteral("QListWidget { background: rgb(0, 0, 128); color: rgb(0, 255, 0); }"));
    List1->setMinimumSize(420, 320);
    ShowCutLinesWhole(*List1);
    Command1 = new QPushButton(QStringLiteral("->"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFixedWidth(40);
    cmdPrintLog = new QPushButton(core.LoadText(1048), this);
    cmdPrintLog->setObjectName(QStringLiteral("cmdPrintLog"));
    cmdExit = new QPushButton(core.LoadText(1047), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));

    auto* grid = new QGridLayout(this);
    // File1 and List1 span rows 0 to 2, which puts the arrow button in row 1 between them; Print
    // and Exit sit in row 3 under List1. Spare width is shared 1 to 3 between the file column and
    // column 2.
    grid->addWidget(File1, 0, 0, 3, 1);
    grid->addWidget(Command1, 1, 1);
    grid->addWidget(List1, 0, 2, 3, 3);
    grid->addWidget(cmdPrintLog, 3, 3);
    grid->addWidget(cmdExit, 3, 4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 3);

    connect(Command1, &QPushButton::clicked, this, &frmViewLog::ShowSelected);
    connect(File1, &QListWidget::itemDoubleClicked, this, &frmViewLog::ShowSelected);
    // The position arrives in viewport coordinates, hence the mapping through the viewport. The
    // menu lives on the stack because exec() returns only once it has closed.
    connect(File1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(m_core.LoadText(1352), this, &frmViewLog::ShowSelected);
        menu.addAction(m_core.LoadText(1353), this, &frmViewLog::DeleteSelected);
        menu.exec(File1->viewport()->mapToGlobal(at));
    });
    connect(cmdPrintLog, &QPushButton::clicked, this, &frmViewLog::cmdPrintLog_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::accept);

    fillFiles();
}

void frmViewLog::fillFiles()
{
    File1->clear();
    File1->addItems(logfolder::FileNames(m_folder));
}

void frmViewLog::ShowSelected()
{
    // Cleared before the item is looked at, so with no current file the list ends up empty.
    List1->clear();
    const QListWidgetItem* item = File1->currentItem();
    if (!item)
        return;
    QStringList lines;
    // A file that cannot be read shows what was read of it; nothing is reported.
    (void)logfolder::ReadLines(m_folder + item->text(), &lines);
    List1->addItems(lines);
}

void frmViewLog::DeleteSelected()
{
    const QListWidgetItem* item = File1->currentItem();
    if (!item)
        return;
    // Kept as a copy, because fillFiles() clears the list and destroys the item.
    const QString name = item->text();
    // The journal's open file is asked about first, since this is the one refusal the user is told
    // of.
    if (logfolder::IsOpenByJournal(m_folder + name, m_core.journal)) {
        ShowMessage(m_core.LoadText(1350), QStringLiteral("Parlowin"), MessageIcon::Exclamation);
        return;
    }
    // Any other failure is silent, as a file that vanished meanwhile is.
    (void)logfolder::Delete(m_folder, name, m_core.journal);
    // Reads the folder again whatever the outcome, so File1 shows what is really there. List1 is
    // left alone: lines already loaded stay visible and printable.
    fillFiles();
}

void frmViewLog::cmdPrintLog_Click()
{
    if (List1->count() == 0) {
        ShowMessage(m_core.LoadText(1049), m_core.LoadText(1046));
        return;
    }
    QStringList lines;
    for (int i = 0; i < List1->count(); ++i)
        lines << List1->item(i)->text();
    if (const Result printed = PrintLinesTo(lines, m_printers, m_core.texts); !printed)
        ShowMessage(m_core.LoadText(1351) + QStringLiteral("\n") + printed.error(),
                    QStringLiteral("Parlowin"), MessageIcon::Exclamation);
}
