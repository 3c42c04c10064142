// A file replaced on a disk that fills up keeps its old content and the
// replacement reports why, for every size of content: never an empty or torn
// file reported as written.
#include "base/AtomicFile.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AtomicFile, AFullDiskKeepsTheOldContentAndSaysWhy)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/disk";
    SmallDisk disk(folder, 64);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    const QString path = folder + "/Parlowin.ini";
    const QByteArray old = "[Config]\nLanguage=0\n";
    // Written while there is still room; the comparisons in the loop are against this content.
    ASSERT_TRUE(WriteFileAtomically(path, old));
    disk.fill();
    // A short content can wait in a buffer and fail only when it is flushed, a long one can fail
    // while being written; both must come back as an error with the same reason.
    for (const qsizetype size : {qsizetype(1), qsizetype(100), qsizetype(5000), qsizetype(70000)}) {
        const Result r = WriteFileAtomically(path, QByteArray(size, 'v'));
        EXPECT_FALSE(r) << size << " bytes reported as written";
        EXPECT_EQ(r.error(), "No space left on device") << size;
        EXPECT_EQ(ReadAll(path), old) << size;
        // Hidden files are listed as well, so a temporary name with a leading dot is counted.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2)
            << "a temporary file was left: "
            << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(" ").toStdString();
    }
    disk.free();
    // The same path works again once there is room: the failures left nothing behind that blocks a
    // write.
    EXPECT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(ReadAll(path), "new");
}

TEST(AtomicFile, APrivateFileIsTheOwnersAloneNewOrReplacingAnOpenOne)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/PhoneBindings.txt";
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    ASSERT_TRUE(WritePrivateFileAtomically(path, "first"));
    EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions{});
    // Compared through the mask because Qt may report the current user's bits besides the owner's,
    // so plain equality could fail.
    EXPECT_TRUE((QFile::permissions(path) & ownerOnly) == ownerOnly);
    // A file another program left readable by all becomes private too.
    ASSERT_TRUE(
        QFile::setPermissions(path, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The new file must not take over the permissions of the one it replaces.
    ASSERT_TRUE(WritePrivateFileAtomically(path, "second"));
    EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions{});
    EXPECT_EQ(ReadAll(path), "second");
}
