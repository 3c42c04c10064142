#include "config/SettingsStore.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
struct Store {
    TempHome home;
    QString journal() const { return home.data() + "/settings.txt"; }
    SettingsStore open() const { return SettingsStore(home.settingsFile(), journal()); }
};
} // namespace

TEST(SettingsStore, NamesCompareWithoutCaseAndSurviveARestart)
{
    Store s;
    {
        auto store = s.open();
        store.SaveConfig("Config", "PopCallID", "1");
        store.WriteSetting("config", "SaveFile", "/home/a b/=[x]\\y\nz/");
        EXPECT_EQ(store.ReadSetting("CONFIG", "popcallid", "0"), "1");
    }
    auto again = s.open();
    EXPECT_EQ(again.ReadSetting("Config", "PopCallId", "0"), "1");
    EXPECT_EQ(again.ReadSetting("Config", "SaveFile"), "/home/a b/=[x]\\y\nz/");
    EXPECT_EQ(again.ReadSetting("Config", "Missing", "dflt"), "dflt");
    EXPECT_EQ(again.ReadSetting("NoSection", "Missing", "d"), "d");
}

TEST(SettingsStore, ReadingNeverCreatesAnything)
{
    Store s;
    auto store = s.open();
    EXPECT_EQ(store.ReadSetting("Config", "Language", ""), "");
    EXPECT_FALSE(QFile::exists(s.home.settingsFile()));
}

TEST(SettingsStore, JournalGetsEveryConfigWriteButThoseToData)
{
    Store s;
    auto store = s.open();
    store.SaveConfig("Config", "Time", 195);
    store.SaveConfig("Data", "0", "M2001-09-06~10-00-00.wav");
    store.SaveConfig("data", "1", "x");
    store.SaveConfig("DataUnread", "0", "y");
    store.WriteSetting("Config", "Url", "not journaled");
    store.SaveConfig("Line0", "Param1", 4100.5);
    EXPECT_EQ(ReadAll(s.journal()),
              "Config@Time@195\r\ndata@1@x\r\nDataUnread@0@y\r\nLine0@Param1@4100.5\r\n");
    EXPECT_EQ(store.ReadSetting("Data", "0"), "M2001-09-06~10-00-00.wav");
}

TEST(SettingsStore, AnUnparsableFileIsKeptAsideAndDefaultsApply)
{
    const QByteArray bad[] = {"garbage without section\n", "[Config\nLine=1\n",
                              QByteArray("[Config]\nLine=\x01\x00\xff", 13),
                              "[Config]\nx=bad\\q\n"};
    for (const QByteArray& content : bad) {
        Store s;
        WriteAll(s.home.settingsFile(), content);
        auto store = s.open();
        EXPECT_EQ(store.ReadSetting("Config", "Line", "0"), "0");
        const QStringList aside =
            QDir(s.home.config() + "/Parlowin").entryList({"Parlowin.ini.corrupt-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << content.toStdString();
        EXPECT_EQ(ReadAll(s.home.config() + "/Parlowin/" + aside[0]), content);
        store.SaveConfig("Config", "Line", "1");
        EXPECT_EQ(s.open().ReadSetting("Config", "Line"), "1");
    }
}

TEST(SettingsStore, AFailedWriteKeepsTheOldFileWhole)
{
    Store s;
    auto store = s.open();
    store.WriteSetting("Config", "Time", "195");
    const QByteArray before = ReadAll(s.home.settingsFile());
    QFile::setPermissions(s.home.config() + "/Parlowin", QFile::ReadOwner | QFile::ExeOwner);
    store.WriteSetting("Config", "Time", "300");
    QFile::setPermissions(s.home.config() + "/Parlowin",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (getuid() != 0) { // root writes anyway
        EXPECT_FALSE(store.lastWriteError().isEmpty());
    }
    if (!store.lastWriteError().isEmpty()) {
        EXPECT_EQ(ReadAll(s.home.settingsFile()), before);
    }
}
