// The PIN of remote access: what may be a PIN, how it is kept, and the lock-out
// after ten wrong PINs in a row, which a restart does not lift.
#include "messages/RemoteAccess.h"
#include "base/SettingsStore.h"
#include "base/SlowHash.h"
#include "messages/RemotePinCommand.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

struct Store {
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/Parlowin.ini"; }
    SettingsStore open() const { return SettingsStore(path(), dir.path() + "/settings.txt"); }
};

int RunCommand(SettingsStore& settings, const QByteArray& input, QString* said)
{
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.constData(), 1, static_cast<size_t>(input.size()), in);
    std::rewind(in);
    const int code = RunRemotePinCommand(settings, in, out);
    std::rewind(out);
    QByteArray text(4096, '\0');
    text.resize(static_cast<qsizetype>(std::fread(text.data(), 1, 4096, out)));
    *said = QString::fromUtf8(text);
    std::fclose(in);
    std::fclose(out);
    return code;
}

} // namespace

TEST(RemotePin, TheCommandSetsClearsOrRefusesWithAReason)
{
    struct Case {
        const char* input;
        int code;
        bool set;
    };
    const Case cases[] = {
        {"123456\n", 0, true},   {"123456789012\r\n", 0, true},
        {"12345\n", 1, false},   {"1234567890123\n", 1, false},
        {"12a456\n", 1, false},  {" 123456\n", 1, false},
        {"*123456\n", 1, false}, {"\n", 0, false},
        {"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Store s;
        SettingsStore settings = s.open();
        QString said;
        EXPECT_EQ(RunCommand(settings, c.input, &said), c.code) << said.toStdString();
        EXPECT_EQ(RemotePinSet(settings), c.set);
        const QString pin = QString::fromLatin1(c.input).trimmed();
        if (!pin.isEmpty()) {
            EXPECT_FALSE(said.contains(pin));
        }
        if (c.code != 0) {
            EXPECT_TRUE(said.contains("a PIN is")) << said.toStdString();
        }
    }
}

TEST(RemotePin, ItIsKeptAsASaltedSlowHashOnly)
{
    Store s;
    SettingsStore settings = s.open();
    ASSERT_TRUE(StoreRemotePin(settings, "246813").ok());
    const QString stored = settings.ReadSetting("Remote", "Pin");
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("246813"));
    EXPECT_TRUE(VerifySlowHash("246813", stored));
    QFile file(s.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("246813"));
    // Cleared: remote access is off.
    ASSERT_TRUE(StoreRemotePin(settings, "").ok());
    EXPECT_FALSE(RemotePinSet(settings));
}

TEST(RemotePin, TenWrongInARowLockForAnHourAcrossRestarts)
{
    Store s;
    QDateTime now(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    const auto clock = [&now] { return now; };
    {
        SettingsStore settings = s.open();
        ASSERT_TRUE(StoreRemotePin(settings, "246813").ok());
        RemoteAccess access(settings, clock);
        // A right PIN starts the count again.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(access.check("000000"), RemoteAccess::Verdict::Wrong);
        EXPECT_EQ(access.check("246813"), RemoteAccess::Verdict::Right);
        QDateTime lockedUntil;
        access.lockedOut = [&](const QDateTime& until) { lockedUntil = until; };
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(access.check("000000"), RemoteAccess::Verdict::Wrong);
        EXPECT_EQ(lockedUntil, now.addSecs(3600));
        EXPECT_EQ(access.check("246813"), RemoteAccess::Verdict::Locked);
    }
    // A restart: the lock holds.
    SettingsStore settings = s.open();
    RemoteAccess access(settings, clock);
    now = now.addSecs(3599);
    EXPECT_EQ(access.check("246813"), RemoteAccess::Verdict::Locked);
    now = now.addSecs(2);
    EXPECT_EQ(access.check("246813"), RemoteAccess::Verdict::Right);
}
