// One recording as each view of the assembled program tells it: the lists'
// tooltip, the web list's row, the mail and the notification. They read the
// same description, so a number two phone book entries share names the same
// person everywhere, and the length is the same figure.
#include "app/RecordingToolTip.h"
#include "audio/RecordingWriter.h"
#include "tests/support/ProgramFixture.h"
#include "web/WebRecordings.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(RecordingViews, EveryViewNamesTheCallerAndTheLengthAlike)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    ASSERT_TRUE(f.start());
    Program& p = *f.program;
    // Two entries with the caller's number: the views once took different ones.
    ASSERT_TRUE(p.phoneBook.AddEntry(QStringLiteral("Office"), QStringLiteral("5550188")).ok());
    ASSERT_TRUE(p.phoneBook.AddEntry(QStringLiteral("Tom"), QStringLiteral("5550188")).ok());
    p.phoneBook.LoadPhoneBook();

    const QString name = QStringLiteral("A2001-09-06~09-30-00~5550188.wav");
    QFile file(f.recording(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MakeRecordingHeader(1067 * 65) + QByteArray(1067 * 65, '\0'));
    file.close();
    p.recording->lists.AddRecording(name, 0);

    const QString tip = RecordingToolTip(p.core, p.phoneBook, name);
    EXPECT_TRUE(tip.contains("Tom 5550188")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Length 1:05")) << tip.toStdString();

    const WebRowSources sources{p.recording->lists, p.phoneBook, p.core.lineTable.saveFolder, {}};
    const WebRow row = MakeWebRow(sources, name, true);
    EXPECT_EQ(row.callerName, "Tom");
    EXPECT_EQ(row.lengthMs, 65000);

    const NewRecording told = p.messages->describe(name, 0);
    EXPECT_EQ(told.callerName, "Tom");
    EXPECT_EQ(told.lengthMs, 65000);
    const OutgoingMail mail = p.messages->composeMail(told);
    EXPECT_EQ(mail.subject, "Message from Tom (5550188)");
    EXPECT_TRUE(mail.body.contains("Length: 65 s")) << mail.body.toStdString();
    f.stop();
}

// A name the network sent with the caller's number and the phone book lacks: the
// catalogue keeps it, and every view names the caller by it, after a restart too.
TEST(RecordingViews, ANameSentWithTheCallShowsInEveryView)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    const QString script =
        f.writeScenario("sent-name.scn", "1000 0 ring count=10 interval=2000\n"
                                         "1500 0 callerid number=5550188 name=\"TOM\"\n"
                                         "1000 0 audio file=caller-speech.wav\n"
                                         "3500 0 pickup\n"
                                         "12000 0 hangup\n"
                                         "16000 quit\n");
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    ASSERT_TRUE(f.runUntilEnded());
    ASSERT_EQ(f.recordings().size(), 1);
    const QString name = f.recordings().front();

    ASSERT_TRUE(f.start());
    Program& p = *f.program;
    ASSERT_TRUE(p.phoneBook.FindNames(QStringLiteral("5550188")).isEmpty());
    EXPECT_EQ(p.recordingCall(name).sentName, "TOM");
    EXPECT_EQ(p.recordingCall(name).line, 0);
    const QString tip = RecordingToolTip(p.core, p.phoneBook, name, p.recordingCall(name).sentName);
    EXPECT_TRUE(tip.contains("TOM 5550188")) << tip.toStdString();
    const WebRowSources sources{
        p.recording->lists, p.phoneBook, p.core.lineTable.saveFolder, {}, [&p](const QString& n) {
            return p.recordingCall(n);
        }};
    const WebRow row = MakeWebRow(sources, name, false);
    EXPECT_EQ(row.callerName, "TOM");
    EXPECT_EQ(row.line, 0) << "the line of a recording made before this start";
    const NewRecording told = p.messages->describe(name, -1);
    EXPECT_EQ(told.callerName, "TOM");
    EXPECT_EQ(p.messages->composeMail(told).subject, "Call with TOM (5550188)");
    f.stop();
}
} // namespace
