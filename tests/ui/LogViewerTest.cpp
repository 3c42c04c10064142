/*
 * Drives the log viewer over real log files in the fixture's home. The status journal writes
 * today's file while older days are written by hand; a test picks a file in File1, shows it in
 * List1 with Command1 or a double click, and then prints, deletes or hovers. Printing goes through
 * a printer factory handed to the window, here one that makes a PDF, whose text is read back with
 * pdftotext and compared line by line. Message boxes are collected in the fixture's messages, so
 * refusals can be checked as text.
 */
#include "app/Startup.h"
#include "app/frmMain.h"
#include "records/LogFolder.h"
#include "records/frmViewLog.h"
#include "records/gui/LinePrinter.h"
#include "tests/support/CoreFixture.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

struct LogViewerFixture : CoreFixture {
    // Uses home of the base class, which is already built when this initializer runs.
    QString pdf = home.root() + "/printed.pdf";
    // Counts calls of the factory, so a test can tell "no printer was made" from "a printer was
    // made but wrote nothing".
    int printJobs = 0;

    // The returned factory keeps a pointer to this fixture, so a window holding it must go first.
    // The tests get that by declaring the window after the fixture.
    PrinterFactory pdfPrinter()
    {
        return [this] {
            ++printJobs;
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return printer;
        };
    }
    QString logFolder() const { return home.data() + "/LogFiles/"; }
    QString today() const { return journal.currentFilePath(); }
    // Bytes go out unchanged, so the \r\n in a test's text reaches the disk as it stands. The file
    // is closed, and so flushed, when f goes out of scope. QFile makes no folders: LogFiles must
    // already exist.
    void writeLog(const QString& name, const QByteArray& content)
    {
        QFile f(logFolder() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
};

// Demands exactly one match, so a missing or doubled file name is reported here. The fatal check
// leaves only this helper, and the test goes on with the selection as it was.
void Select(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.front());
}

QStringList Entries(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The printed page's text, one printed line per entry (pdftotext keeps the layout).
QStringList PrintedLines(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The reason is returned as if it were a printed line, so the comparison in the test fails and
    // shows why.
    if (tool.isEmpty())
        return {QStringLiteral("pdftotext is missing (poppler-utils)")};
    QProcess p;
    // The last "-" sends the text to standard output, where it is read after the process has
    // ended.
    p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    QStringList lines;
    for (QString line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        // Trimming takes off the page margin that -layout keeps as spaces. pdftotext also marks
        // page breaks with a form feed, which would otherwise cling to the first line of the next
        // page and spoil the comparison.
        line = line.trimmed();
        line.remove(u'\f');
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

TEST(frmViewLogWindow, ShowsTodaysLogWhileItIsWrittenAndTheJournalWritesOnAfterwards)
{
    LogViewerFixture f;
    f.core.LogStatus("Line0 is ready");
    f.core.LogStatus("Line0 Ring...");
    frmViewLog window(f.core, f.pdfPrinter());
    const QString name = StatusJournal::FileNameFor(f.clock.localNow().date());
    Select(window.File1, name);
    window.Command1->click();

    // The list must match the journal's lines in memory, though it was filled from the file.
    EXPECT_EQ(Entries(window.List1), f.journal.lines());
    ASSERT_EQ(window.List1->count(), 2);

    f.core.LogStatus("Line0 Idle");
    QStringList onDisk;
    // The journal still has the file open here. The third line must already be readable on disk,
    // so a line held back in a buffer would fail the size check.
    ASSERT_TRUE(logfolder::ReadLines(f.today(), &onDisk));
    ASSERT_EQ(onDisk.size(), 3);
    // The time follows the text, so only the start of the line can be compared.
    EXPECT_TRUE(onDisk.back().startsWith("Line0 Idle "));
    EXPECT_TRUE(f.journal.isOpen());

    // Shown again, the new line is there too.
    window.Command1->click();
    EXPECT_EQ(Entries(window.List1), onDisk);
}

TEST(frmViewLogWindow, PrintsExactlyTheShownLinesOnePerLineInOrder)
{
    LogViewerFixture f;
    // The third line starts with two characters of three UTF-8 bytes each, to show that text
    // outside Latin script survives both reading and printing.
    f.writeLog("01-09-05.txt",
               "Line0 is ready 9:00:01\r\nLine1 Ring... 9:14:22\r\n"
               "\xe7\xba\xbf\xe8\xb7\xaf ok 9:15:00\r\nEnd of Recording 9:20:13\r\n");
    frmViewLog window(f.core, f.pdfPrinter());
    Select(window.File1, "01-09-05.txt");
    // A double click shows the file just as Command1 does; the signal is sent directly, without
    // mouse events.
    emit window.File1->itemDoubleClicked(window.File1->currentItem());
    ASSERT_EQ(window.List1->count(), 4);
    window.cmdPrintLog->click();

    EXPECT_EQ(f.printJobs, 1);
    EXPECT_TRUE(f.messages.empty());
    EXPECT_EQ(PrintedLines(f.pdf),
              QStringList({"Line0 is ready 9:00:01", "Line1 Ring... 9:14:22",
                           QString::fromUtf8("\xe7\xba\xbf\xe8\xb7\xaf ok 9:15:00"),
                           "End of Recording 9:20:13"}));
}

TEST(frmViewLogWindow, ManyLinesRunOntoFurtherPagesWithoutLosingOne)
{
    LogViewerFixture f;
    QByteArray content;
    QStringList expected;
    // Each line carries its own number, so a line lost, doubled or out of order at a page break
    // shows up in the comparison.
    for (int i = 0; i < 150; ++i) {
        const QString line = QStringLiteral("Status line number %1 10:00:00").arg(i);
        content += line.toUtf8() + "\r\n";
        expected << line;
    }
    f.writeLog("01-09-04.txt", content);
    frmViewLog window(f.core, f.pdfPrinter());
    Select(window.File1, "01-09-04.txt");
    window.Command1->click();
    window.cmdPrintLog->click();
    EXPECT_EQ(PrintedLines(f.pdf), expected);
}

TEST(frmViewLogWindow, PrintingWithNothingShownPrintsNothingAndAsksForAFile)
{
    LogViewerFixture f;
    f.writeLog("01-09-05.txt", "a line 9:00:00\r\n");
    frmViewLog window(f.core, f.pdfPrinter());
    window.Command1->click(); // nothing selected: nothing shown
    EXPECT_EQ(window.List1->count(), 0);
    window.cmdPrintLog->click();

    // The check for an empty list comes before the factory is called, so no printer is made and no
    // PDF appears.
    EXPECT_EQ(f.printJobs, 0);
    EXPECT_FALSE(QFile::exists(f.pdf));
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "Please Select Log File");
    EXPECT_EQ(f.messages[0].title, "View Log Files");
}

TEST(frmViewLogWindow, DeletesAnOlderLogAtOnceButRefusesTheOneBeingWritten)
{
    LogViewerFixture f;
    f.writeLog("01-09-05.txt", "old 9:00:00\r\n");
    // Creates today's file, so the list holds one log that may be deleted and one that is in use.
    f.core.LogStatus("Line0 is ready");
    frmViewLog window(f.core, f.pdfPrinter());
    const QString today = StatusJournal::FileNameFor(f.clock.localNow().date());
    EXPECT_EQ(Entries(window.File1), QStringList({"01-09-05.txt", today}));

    Select(window.File1, "01-09-05.txt");
    window.DeleteSelected();
    EXPECT_FALSE(QFile::exists(f.logFolder() + "01-09-05.txt"));
    EXPECT_EQ(Entries(window.File1), QStringList({today}));
    // The older log goes without a question: no message box came up.
    EXPECT_TRUE(f.messages.empty());

    Select(window.File1, today);
    window.DeleteSelected();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "The file is already open");
    EXPECT_EQ(f.messages[0].title, "Parlowin");
    EXPECT_TRUE(QFile::exists(f.today()));
    // The refused delete must leave the journal working: the new line joins the first one, which
    // makes two on disk.
    f.core.LogStatus("Line0 Idle");
    QStringList onDisk;
    ASSERT_TRUE(logfolder::ReadLines(f.today(), &onDisk));
    EXPECT_EQ(onDisk.size(), 2);
}

TEST(frmViewLogWindow, SpeaksTheInterfaceLanguage)
{
    LogViewerFixture f;
    f.core.texts.setLanguageBase(1000);
    frmViewLog window(f.core, f.pdfPrinter());
    EXPECT_EQ(window.windowTitle(), f.core.LoadText(1046));
    // Entries 2048 and 2047 are read from the table by fixed number, without asking the core, so
    // these checks fail if the base of 1000 was not applied.
    EXPECT_EQ(window.cmdPrintLog->text(), QString::fromUtf8(TextTable::Entry(2048)));
    EXPECT_EQ(window.cmdExit->text(), QString::fromUtf8(TextTable::Entry(2047)));
}

TEST(frmViewLogWindow, WithoutAPrinterTheMessageSpeaksTheInterfaceLanguageThroughout)
{
    struct Case {
        int languageBase;
        const char* text;
    };
    const Case cases[] = {
        {0, "The log could not be printed:\nno printer is set up"},
        {1000, "无法打印日志:\n未设置打印机"},
        {2000, "無法列印日誌:\n未設定印表機"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageBase);
        // A new fixture for each language keeps the message count at one per case.
        LogViewerFixture f;
        f.core.texts.setLanguageBase(c.languageBase);
        f.writeLog("01-09-05.txt", "a line 9:00:00\r\n");
        // A null pointer from the factory is how the window learns that there is no printer.
        frmViewLog window(f.core, [] { return std::unique_ptr<QPrinter>(); });
        Select(window.File1, "01-09-05.txt");
        window.Command1->click();
        window.cmdPrintLog->click();
        ASSERT_EQ(f.messages.size(), 1u);
        EXPECT_EQ(f.messages[0].text, QString::fromUtf8(c.text));
        // The message is put together from two parts, and a reason left in English inside a
        // Chinese message would show as Latin letters.
        if (c.languageBase != 0) {
            EXPECT_FALSE(f.messages[0].text.contains(QRegularExpression("[A-Za-z]")))
                << f.messages[0].text.toStdString();
        }
    }
}

// What hovering entry `row` of `list` shows.
QString HoverText(QListWidget* list, int row)
{
    // An item is as wide as its text; its start is in view.
    const QPoint at = list->visualItemRect(list->item(row)).topLeft() + QPoint(10, 4);
    // The item's rectangle is in viewport coordinates, so the event goes to the viewport and not
    // to the list. Sending it directly skips the hover delay, and the tip can be read at once.
    QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &hover);
    return QToolTip::text();
}

TEST(frmViewLogWindow, AJournalLineTooLongForItsListShowsWholeWhenHovered)
{
    LogViewerFixture f;
    // The 160 digits make the line wider than either list, while "Line0 is ready" fits.
    const QString longLine = QStringLiteral("Blocked on line 0: ") + QString(160, u'5') +
                             QStringLiteral(" (pattern 555*) from the end of the line");
    f.core.LogStatus("Line0 is ready");
    f.core.LogStatus(longLine);
    Startup startup(f.core);
    frmMain main(f.core, startup);
    startup.hooks().SetCaptions();
    main.show();
    frmViewLog viewer(f.core, f.pdfPrinter());
    Select(viewer.File1, StatusJournal::FileNameFor(f.clock.localNow().date()));
    viewer.Command1->click();
    viewer.show();
    // Gives the viewer's list a tip of its own, so the fallback for a short line can be told from
    // no tip at all.
    viewer.List1->setToolTip("The day's journal");
    // The long line is hovered first, so the short one must also replace the tip still showing
    // from it.
    for (QListWidget* list : {main.lstStatus, viewer.List1}) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_EQ(list->count(), 2);
        EXPECT_TRUE(list->item(1)->text().startsWith(longLine));
        EXPECT_EQ(HoverText(list, 1), list->item(1)->text());
        // A line that fits shows the list's own tool tip.
        EXPECT_EQ(HoverText(list, 0), list->toolTip());
    }
    // Showing whole lines must not overwrite the tip that belongs to the list itself.
    EXPECT_EQ(main.lstStatus->toolTip(), "Status");
}
