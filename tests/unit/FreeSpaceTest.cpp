// Free space and the reasons of failed writes, in the system's own words.
#include "base/FreeSpace.h"
#include "base/AtomicFile.h"
#include "tests/support/SmallDisk.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

TEST(FreeSpace, ASmallDiskIsMeasuredAsItFillsAndAFolderNotMadeYetAtItsParent)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/disk";
    SmallDisk disk(folder, 2048);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    const ResultOr<std::int64_t> empty = FreeBytesOf(folder);
    ASSERT_TRUE(empty) << empty.error().toStdString();
    EXPECT_EQ(empty.value(), 2048 * 1024);
    disk.fillLeaving(512);
    const ResultOr<std::int64_t> left = FreeBytesOf(folder + "/waveFiles/not/yet/");
    ASSERT_TRUE(left);
    EXPECT_NEAR(double(left.value()), 512.0 * 1024, 8 * 1024);
    disk.fill();
    EXPECT_EQ(FreeBytesOf(folder).value(), 0);
}

TEST(FreeSpace, AFailureQtDidNotSeeIsGivenInTheSystemsWords)
{
    QFile file; // no error of its own
    EXPECT_EQ(FileErrorReason(file, ENOSPC), "No space left on device");
    EXPECT_EQ(FileErrorReason(file, EROFS), "Read-only file system");
    // A short write sets no errno: on a full disk that is what it means.
    EXPECT_EQ(FileErrorReason(file, 0), "No space left on device");
    QFile missing("/nonexistent-folder/file");
    EXPECT_FALSE(missing.open(QIODevice::WriteOnly));
    EXPECT_EQ(FileErrorReason(missing, ENOSPC), missing.errorString());
}
