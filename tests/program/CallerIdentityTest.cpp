// A caller's identity through the assembled program on the fake clock: the
// journal, the phone book's name for the caller, the recording's name, the last
// caller and the received-number records, kept across a restart; an identity of
// any length or content stays one caller's text.
#include "tests/support/CalibratedSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WebClient.h"

#include "dialer/PhoneBook.h"

#include <QDir>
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

// What a caller sends as its identity stays text, and a name of any length
// leaves the caller its number: in the journal (as the log viewer and the web
// journal read it), the recording's name, the web page's list and the block
// list's screening.
TEST(CallerIdentity, AnyNameOrControlCharacterLeavesTheCallerItsNumberAndOneLine)
{
    struct Case {
        const char* label;
        QByteArray number, name;
        qsizetype nameBytes; // of the name kept
    };
    const Case cases[] = {
        {"a 5 MB name", "5550188", QByteArray(5 * 1024 * 1024, 'x'), 2001},
        {"a 2100-byte name", "5550188", QByteArray(2100, 'y'), 2001},
        {"reversed and invisible", "555\u202E01\xC2\x85\x38\x38", "\u202Eeve\u2066\u200B", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProgramFixture f;
        const int port = FreeTcpPort();
        ASSERT_GT(port, 0);
        WriteCalibratedWebSettings(f.home, port, QStringLiteral("secret"));
        // A blocked number, then the caller: both come with the same identity.
        WriteAll(f.home.data() + "/Blocked.txt", "5550199\n");
        const QByteArray identity = "number=\"" + c.number + "\" name=\"" + c.name + "\"\n";
        const QString script = f.writeScenario(
            "callerid.scn", "1000 0 ring count=3 interval=2000\n"
                            "1500 0 callerid number=5550199 name=\"" +
                                c.name +
                                "\"\n"
                                "20000 0 ring count=10 interval=2000\n"
                                "20500 0 callerid " +
                                identity + "21000 0 audio file=caller-speech.wav\n" +
                                "23500 0 pickup\n"
                                "32000 0 hangup\n");
        ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
        f.clock.advance(40000);

        const QStringList journal = f.journal();
        EXPECT_EQ(journal.filter("Blocked on line 0: 5550199 (pattern 5550199)").size(), 1)
            << journal.join("\n").toStdString();
        EXPECT_EQ(journal.filter(QRegularExpression("^CallerID:")),
                  QStringList({"CallerID:5550199", "CallerID:5550188"}))
            << journal.join("\n").toStdString();
        const QStringList recordings = f.recordings();
        ASSERT_EQ(recordings.size(), 1) << recordings.join(", ").toStdString();
        EXPECT_TRUE(recordings.front().endsWith("~5550188.wav"))
            << recordings.front().toStdString();
        EXPECT_EQ(f.program->core.lineTable.callerName.toUtf8().size(), c.nameBytes);
        for (const QString& line : journal)
            EXPECT_FALSE(line.contains(QChar(0x202E)) || line.contains(QChar(0x85)))
                << line.toStdString();

        QByteArray list;
        QByteArray day;
        WebClient phone(port);
        RunBeside([&] {
            ASSERT_TRUE(phone.logIn("secret"));
            list = phone.get("/").body;
            day = phone.get("/journal/2001-09-06").body;
        });
        EXPECT_TRUE(list.contains("5550188")) << list.constData();
        for (const QByteArray& page : {list, day}) {
            EXPECT_FALSE(page.contains("\u202E") || page.contains("\xC2\x85") ||
                         page.contains("\u2066") || page.contains("&#8238;"))
                << page.constData();
        }
        EXPECT_TRUE(day.contains("CallerID:5550188")) << day.constData();
        f.stop();
    }
}
