// The windows that block callers, offscreen: the "Blocked callers" window's
// changes, import and export, and the pop-up's Block button.
#include "calls/CallerIdPopup.h"
#include "calls/frmPopCallID.h"
#include "rules/frmBlockedCallers.h"
#include "tests/support/CoreFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

TEST(frmBlockedCallersWindow, AddsEditsDeletesImportsAndExportsTheChosenList)
{
    CoreFixture f;
    CallerLists lists(f.home.data());
    lists.Load();
    frmBlockedCallers window(f.core, lists);
    QList<CallerListEntry> answers{{"1900*", "premium"}, {"1800*", "free phone"}};
    window.askEntry = [&answers](CallerListEntry& entry) {
        if (answers.isEmpty())
            return false;
        entry = answers.takeFirst();
        return true;
    };
    window.show();

    QTest::mouseClick(window.cmdAdd, Qt::LeftButton);
    ASSERT_EQ(window.tblList[0]->rowCount(), 1);
    EXPECT_EQ(window.tblList[0]->item(0, 0)->text(), "1900*");
    EXPECT_EQ(ReadAll(f.home.data() + "/Blocked.txt"), "1900*\tpremium\n");

    window.tblList[0]->selectRow(0);
    QTest::mouseClick(window.cmdEdit, Qt::LeftButton);
    EXPECT_EQ(ReadAll(f.home.data() + "/Blocked.txt"), "1800*\tfree phone\n");

    // A pattern that is none is refused, and the window says so.
    answers = {{"   ", "nothing"}};
    QTest::mouseClick(window.cmdAdd, Qt::LeftButton);
    EXPECT_TRUE(window.lblResult->text().startsWith("Could not change the list:"));
    EXPECT_EQ(window.tblList[0]->rowCount(), 1);

    // The allow list is its own file.
    window.tabLists->setCurrentIndex(1);
    const QString csv = f.home.root() + "/friends.csv";
    WriteAll(csv, "pattern,note\n5551234,Mum\njunk,with,three\n\"555 9876\",\"Smith, J.\"\n");
    window.chooseImportFile = [&csv] { return csv; };
    QTest::mouseClick(window.cmdImport, Qt::LeftButton);
    EXPECT_EQ(window.lblResult->text(), "Entries imported: 2, lines skipped: 1");
    ASSERT_EQ(window.tblList[1]->rowCount(), 2);
    EXPECT_EQ(window.tblList[1]->item(1, 1)->text(), "Smith, J.");
    EXPECT_EQ(ReadAll(f.home.data() + "/Allowed.txt"), "5551234\tMum\n555 9876\tSmith, J.\n");

    const QString out = f.home.root() + "/out.csv";
    window.chooseExportFile = [&out] { return out; };
    QTest::mouseClick(window.cmdExport, Qt::LeftButton);
    EXPECT_EQ(ReadAll(out), "pattern,note\r\n5551234,Mum\r\n555 9876,\"Smith, J.\"\r\n");

    window.tblList[1]->selectRow(0);
    QTest::mouseClick(window.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(ReadAll(f.home.data() + "/Allowed.txt"), "555 9876\tSmith, J.\n");
    EXPECT_EQ(ReadAll(f.home.data() + "/Blocked.txt"), "1800*\tfree phone\n");
}

TEST(frmBlockedCallersWindow, ShowsAndChangesTheListAsItIsOnDisk)
{
    CoreFixture f;
    const QString path = f.home.data() + "/Blocked.txt";
    WriteAll(path, "1900*\n");
    CallerLists lists(f.home.data());
    lists.Load();
    WriteAll(path, "0800*\tby hand\n1900*\n");
    frmBlockedCallers window(f.core, lists);
    window.show();
    ASSERT_EQ(window.tblList[0]->rowCount(), 2) << "written by hand after start-up";

    // Written by hand again while the window is open: the row chosen is the one
    // deleted, wherever it now stands.
    WriteAll(path, "5550000\n0800*\tby hand\n1900*\n");
    window.tblList[0]->selectRow(1);
    ASSERT_EQ(window.tblList[0]->item(1, 0)->text(), "1900*");
    QTest::mouseClick(window.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(ReadAll(path), "5550000\n0800*\tby hand\n");
    EXPECT_EQ(window.tblList[0]->rowCount(), 2);
    EXPECT_TRUE(window.lblResult->text().isEmpty()) << window.lblResult->text().toStdString();
}

TEST(frmPopCallIDWindow, BlockPutsTheRowsCallerOnTheListOnce)
{
    CoreFixture f;
    QStringList blocked;
    f.core.hooks.BlockCaller = [&blocked](const QString& number) { blocked << number; };
    CallerIdPopup model(f.core);
    frmPopCallID window(f.core, model);
    EXPECT_FALSE(window.cmdBlock[0]->isEnabled()) << "no caller yet";
    model.ShowCaller(0, "5550123", "Garden Centre");
    model.ShowCaller(1, "UNKNOWN", "UNKNOWN");
    EXPECT_FALSE(window.cmdBlock[1]->isEnabled()) << "no number to block";
    ASSERT_TRUE(window.cmdBlock[0]->isEnabled());
    QTest::mouseClick(window.cmdBlock[0], Qt::LeftButton);
    EXPECT_EQ(blocked, QStringList{"5550123"});
    EXPECT_FALSE(window.cmdBlock[0]->isEnabled());
    model.ShowCaller(0, "5550999", "");
    EXPECT_TRUE(window.cmdBlock[0]->isEnabled()) << "the next caller can be blocked too";
}
