// A caller's identity through the assembled program on the fake clock: the
// journal, the phone book's name for the caller, the recording's name, the last
// caller and the received-number records, kept across a restart.
#include "tests/support/ProgramFixture.h"

#include "dialer/PhoneBook.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The journal of each call: from its "Ring..." to its "Disconnected".
QStringList CallLines(const QStringList& journal)
{
    QStringList out;
    bool inCall = false;
    for (const QString& line : journal) {
        inCall = inCall || line.endsWith(QStringLiteral("Ring..."));
        if (inCall)
            out << line;
        inCall = inCall && !line.endsWith(QStringLiteral("Disconnected"));
    }
    return out;
}

QString Setting(const ProgramFixture& f, const char* section, const char* key)
{
    return IniValue(f.settingsText(), section, key);
}

} // namespace

TEST(CallerIdentity, PickedUpCallIsNamedJournaledAndRememberedAcrossARestart)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    WriteAll(f.home.data() + "/PhoneBook.txt",
             PhoneBookEntry::make("Plumber", "5550999").toRecord() +
                 PhoneBookEntry::make("Garden Centre Ann", "5550123        ").toRecord());
    // The identity travels between ring 1 (1000 ms) and ring 2; picked up at 3500.
    const QString script =
        f.writeScenario("callerid.scn", "1000 0 ring count=10 interval=2000\n"
                                        "1500 0 callerid number=5550123 name=\"Garden Centre\"\n"
                                        "1000 0 audio file=caller-speech.wav\n"
                                        "3500 0 pickup\n"
                                        "12000 0 hangup\n"
                                        "16000 quit\n");
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_TRUE(f.messages.empty());

    EXPECT_EQ(CallLines(f.journal()),
              QStringList({"Line0Ring...", "CallerID:5550123", "Garden Centre Ann",
                           "Line0Start Recording", "Line0Disconnected"}));
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1) << recordings.join(", ").toStdString();
    EXPECT_TRUE(QRegularExpression("^M\\d{4}-\\d\\d-\\d\\d~\\d\\d-\\d\\d-\\d\\d~5550123\\.wav$")
                    .match(recordings.front())
                    .hasMatch())
        << recordings.front().toStdString();
    EXPECT_EQ(Setting(f, "Data", "0"), recordings.front());
    EXPECT_EQ(Setting(f, "Config", "Last_CallerID"), "5550123");
    EXPECT_EQ(Setting(f, "Received", "1"), "5550123");
    EXPECT_EQ(Setting(f, "Received", "2"), "");
    EXPECT_EQ(f.frontEnd->callerIdPopup, QStringList{"0 5550123 Garden Centre Ann"});
    EXPECT_EQ(f.frontEnd->txtDialOut, "5550123");
    EXPECT_EQ(f.program->core.lineTable.callerName, "Garden Centre");

    // Restarted, the program still knows the last caller and the records; a
    // caller who withholds the number follows the first one.
    const QString blocked =
        f.writeScenario("blocked.scn", "1000 0 ring count=10 interval=2000\n"
                                       "1500 0 callerid number=5550188 flags=1\n"
                                       "3500 0 pickup\n"
                                       "12000 0 hangup\n"
                                       "16000 quit\n");
    ASSERT_TRUE(f.start(blocked)) << f.scenarioError.toStdString();
    EXPECT_EQ(f.program->settings.ReadSetting("Config", "Last_CallerID"), "5550123");
    EXPECT_EQ(f.program->settings.ReadSetting("Received", "1"), "5550123");
    EXPECT_EQ(f.program->phoneBook.FindNames("5550123"), QStringList{"Garden Centre Ann"});
    ASSERT_TRUE(f.runUntilEnded());

    EXPECT_EQ(CallLines(f.journal()).mid(5),
              QStringList({"Line0Ring...", "CallerID:UNKNOWN", "Line0Start Recording",
                           "Line0Disconnected"}));
    const QStringList both = f.recordings();
    ASSERT_EQ(both.size(), 2) << both.join(", ").toStdString();
    EXPECT_EQ(both.filter(QRegularExpression("~5550123\\.wav$")).size(), 1);
    EXPECT_EQ(both.filter(QRegularExpression("^M.*~UNKNOWN\\.wav$")).size(), 1);
    EXPECT_EQ(Setting(f, "Config", "Last_CallerID"), "UNKNOWN");
    EXPECT_EQ(Setting(f, "Received", "1"), "5550123");
    EXPECT_EQ(Setting(f, "Received", "2"), "UNKNOWN");
    EXPECT_EQ(f.frontEnd->callerIdPopup, QStringList{"0 UNKNOWN UNKNOWN"});
}
