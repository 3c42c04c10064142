/*
 * Checks where the desktop session's autostart entry lives, what is written into it and when it
 * counts as on. The path from entryPath() is handed to set(), which writes or removes the file,
 * and to isEnabled(), which reads it back. entryPath() follows the environment, so a TempHome has
 * to exist before it is asked. The quoting done by execArgument() is checked on its own, by
 * undoing it and comparing with the program path.
 */
#include "config/SessionAutostart.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Undoes the two escaping layers of an Exec value the way a desktop does: the
// string escapes first, then the Exec quoting; %% becomes %.
QString DesktopReadsArgument(const QString& value)
{
    QString s;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A lone backslash at the end has no partner and falls to the other branch, so it is kept
        // as it is.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            s += n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : n == u'r' ? QChar(u'\r') : n;
        } else {
            s += value[i];
        }
    }
    QString arg;
    if (s.startsWith(u'"')) {
        EXPECT_TRUE(s.endsWith(u'"')) << qPrintable(s);
        // Starts after the opening quote and stops before the closing one. A backslash is dropped
        // and the character behind it taken as it stands.
        for (qsizetype i = 1; i + 1 < s.size(); ++i) {
            if (s[i] == u'\\')
                ++i;
            arg += s[i];
        }
    } else {
        arg = s;
    }
    return arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

TEST(SessionAutostartTest, ExecArgumentGivesBackEveryPath)
{
    const struct {
        QString program;
        QString value;
    } cases[] = {
        {"/usr/bin/parlowin", "/usr/bin/parlowin"},
        {"/home/ann/My Programs/parlowin", R"("/home/ann/My Programs/parlowin")"},
        {"/opt/a\"b$c`d\\e/parlowin", R"("/opt/a\\"b\\$c\\`d\\\\e/parlowin")"},
        {"/opt/100%/parlowin", "/opt/100%%/parlowin"},
        {"/opt/x\ny/parlowin", R"("/opt/x\ny/parlowin")"},
        {"/opt/(#1)/parlowin", R"("/opt/(#1)/parlowin")"},
    };
    for (const auto& c : cases) {
        const QString value = sessionautostart::execArgument(c.program);
        EXPECT_EQ(value, c.value) << qPrintable(c.program);
        EXPECT_EQ(DesktopReadsArgument(value), c.program) << qPrintable(value);
        // An entry is read line by line, so a raw line break would cut the Exec value in two.
        EXPECT_FALSE(value.contains(u'\n'));
    }
}

TEST(SessionAutostartTest, EntryPathFollowsXdgConfigHome)
{
    TempHome home;
    EXPECT_EQ(sessionautostart::entryPath(), home.config() + "/autostart/parlowin.desktop");
    // A relative or empty XDG_CONFIG_HOME counts as not set, and the path falls back to .config in
    // the home folder.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(sessionautostart::entryPath(),
              QDir::homePath() + "/.config/autostart/parlowin.desktop");
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(sessionautostart::entryPath(),
              QDir::homePath() + "/.config/autostart/parlowin.desktop");
}

TEST(SessionAutostartTest, OnWritesTheEntryInAFolderItMakesAndOffRemovesIt)
{
    TempHome home;
    const QString path = sessionautostart::entryPath();
    // The folder must be missing here, or the test would not show that set() makes it.
    ASSERT_FALSE(QFileInfo::exists(home.config() + "/autostart"));
    EXPECT_FALSE(sessionautostart::isEnabled(path));

    ASSERT_TRUE(sessionautostart::set(path, true, "/usr/bin/parlowin"));
    EXPECT_TRUE(sessionautostart::isEnabled(path));
    const QByteArray content = ReadAll(path);
    EXPECT_TRUE(content.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(content.contains("\nType=Application\n"));
    EXPECT_TRUE(content.contains("\nExec=/usr/bin/parlowin\n"));
    // Nothing but the entry: no temporary file left beside it.
    EXPECT_EQ(QDir(home.config() + "/autostart").entryList(QDir::Files | QDir::Hidden),
              QStringList{"parlowin.desktop"});

    // Written again: the entry follows the program to its new place.
    ASSERT_TRUE(sessionautostart::set(path, true, "/opt/parlowin/parlowin"));
    EXPECT_TRUE(ReadAll(path).contains("\nExec=/opt/parlowin/parlowin\n"));

    ASSERT_TRUE(sessionautostart::set(path, false, "/usr/bin/parlowin"));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(sessionautostart::isEnabled(path));
    // Off when already off.
    EXPECT_TRUE(sessionautostart::set(path, false, "/usr/bin/parlowin"));
}

TEST(SessionAutostartTest, AnEntrySwitchedOffByTheDesktopIsOff)
{
    TempHome home;
    const QString path = sessionautostart::entryPath();
    QDir().mkpath(home.config() + "/autostart");
    // Hidden counts with spaces around the equals sign, but only inside [Desktop Entry]: the last
    // case has it under an action group, and the entry stays on.
    const struct {
        QByteArray content;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nExec=parlowin\n", true},
        {"[Desktop Entry]\nExec=parlowin\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=parlowin\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=parlowin\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\nExec=parlowin\n", false},
        {"[Desktop Entry]\nExec=parlowin\n[Desktop Action x]\nHidden=true\n", true},
    };
    for (const auto& c : cases) {
        WriteAll(path, c.content);
        EXPECT_EQ(sessionautostart::isEnabled(path), c.enabled) << c.content.constData();
    }
}

TEST(SessionAutostartTest, AFolderThatCannotBeMadeIsReported)
{
    TempHome home;
    QDir().mkpath(home.config());
    // A file where the autostart folder belongs.
    WriteAll(home.config() + "/autostart", "not a folder");
    const QString path = sessionautostart::entryPath();
    // A plain file in the folder's place makes this fail for root too, which missing permissions
    // would not.
    const Result r = sessionautostart::set(path, true, "/usr/bin/parlowin");
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.error().contains("autostart")) << qPrintable(r.error());
    // The file in the way must survive the failed attempt.
    EXPECT_EQ(ReadAll(home.config() + "/autostart"), "not a folder");
}

} // namespace
