#include "app/gui/DesktopIdentity.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QWidget>
#include <gtest/gtest.h>

// The window icon is linked into the program from a static library, where a
// resource nobody references is easily dropped; and the desktop file name must
// be the menu entry that ships, or the task bar shows no icon for the windows.
TEST(DesktopIdentity, WindowsCarryTheProgramIconAndTheMenuEntryName)
{
    ApplyDesktopIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), "parlowin");
    EXPECT_TRUE(QFile::exists(QStringLiteral(PARLOWIN_SOURCE_DIR "/packaging/") +
                              QGuiApplication::desktopFileName() + ".desktop"));
    const QList<QSize> sizes = QGuiApplication::windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(48, 48)));
    EXPECT_TRUE(sizes.contains(QSize(128, 128)));
    QWidget window;
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_FALSE(window.windowIcon().pixmap(48, 48).isNull());
}
