// The web pages of the assembled program in this process, on the fake clock:
// calls recorded while a phone is logged in show in its list, a change made in
// the pages is the main window's list's change and the other way round, a
// session ends after half an hour unused in test time, and a restart keeps the
// changes but no session.
#include "tests/support/CalibratedSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WebClient.h"

#include "audio/RecordingPipeline.h"
#include "web/RecordingIds.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The demonstration's two calls, far apart: one picked up on an extension
// (5550123), then a message (5550188). The test ends the run itself.
const QByteArray kCalls = "device 0 name=\"Simulated voice line 0\" modes=12\n"
                          "1000 0 ring count=10 interval=2000\n"
                          "1500 0 callerid number=5550123\n"
                          "1000 0 audio file=caller-speech.wav\n"
                          "6000 0 pickup\n"
                          "20000 0 hangup\n"
                          "40000 0 ring count=10 interval=2000\n"
                          "40500 0 callerid number=5550188\n"
                          "54500 0 audio file=message.wav\n"
                          "64000 0 hangup\n";

QStringList Ids(const QByteArray& listPage)
{
    static const QRegularExpression play(QStringLiteral("/play/([0-9a-f]+)"));
    QStringList ids;
    for (auto it = play.globalMatch(QString::fromUtf8(listPage)); it.hasNext();) {
        const QString id = it.next().captured(1);
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

} // namespace

TEST(WebPages, APhoneSeesCallsAsTheyComeSharesChangesWithTheWindowAndOutlivesNoRestart)
{
    ProgramFixture f;
    const int port = FreeTcpPort();
    ASSERT_GT(port, 0);
    WriteCalibratedWebSettings(f.home, port, QStringLiteral("secret"));
    const QString script = f.writeScenario("calls.scn", kCalls);
    ASSERT_TRUE(f.start(script)) << f.scenarioError.toStdString();
    RecordLists& lists = f.program->recording->lists;
    WebClient phone(port);

    // The first call is recorded before the phone logs in.
    f.clock.advance(30000);
    ASSERT_EQ(f.recordings().size(), 1);
    const QString pickedUp = f.recordings().value(0);
    QByteArray page;
    RunBeside([&] {
        ASSERT_TRUE(phone.logIn("secret"));
        page = phone.get("/").body;
    });
    EXPECT_EQ(Ids(page), QStringList{QString::fromLatin1(RecordingId(pickedUp))});
    EXPECT_TRUE(page.contains("5550123"));

    // The message comes while the phone is logged in: the next look lists it,
    // unheard, first.
    f.clock.advance(40000);
    ASSERT_EQ(f.recordings().size(), 2);
    ASSERT_EQ(lists.lstUnread().size(), 1);
    const QString message = lists.lstUnread().value(0);
    EXPECT_TRUE(message.startsWith(u'A') && message.contains(QStringLiteral("5550188")))
        << message.toStdString();
    const QByteArray messageId = RecordingId(message);
    WebClient::Reply heard;
    RunBeside([&] {
        page = phone.get("/").body;
        const QByteArray player = phone.get("/play/" + messageId).body;
        heard = phone.post("/heard/" + messageId, "csrf=" + WebClient::csrfOf(player));
    });
    EXPECT_EQ(Ids(page), (QStringList{QString::fromLatin1(messageId),
                                      QString::fromLatin1(RecordingId(pickedUp))}));
    EXPECT_LT(heard.status, 400) << heard.body.toStdString();
    // Heard on the phone: gone from the window's unheard list, kept in its
    // recent list.
    EXPECT_TRUE(lists.lstUnread().isEmpty());
    EXPECT_TRUE(lists.lstLastTen().contains(message));

    // Deleted in the window: the phone's link to it reaches nothing any more.
    lists.DeleteEntry(false, int(lists.lstLastTen().indexOf(pickedUp)));
    WebClient::Reply gone, stillThere;
    RunBeside([&] {
        gone = phone.get("/play/" + RecordingId(pickedUp));
        stillThere = phone.get("/play/" + messageId);
        page = phone.get("/").body;
    });
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(stillThere.status, 200);
    EXPECT_EQ(Ids(page), QStringList{QString::fromLatin1(messageId)});

    // Half an hour unused on the program's clock ends the session.
    f.clock.advance(31 * 60 * 1000);
    WebClient::Reply idle;
    RunBeside([&] { idle = phone.get("/"); });
    EXPECT_EQ(idle.status, 303);
    EXPECT_TRUE(idle.has("location: /login"));

    // A restart: the old session is not taken back, a new login sees the
    // message heard and the deleted recording still gone.
    RunBeside([&] { ASSERT_TRUE(phone.logIn("secret")); });
    const QByteArray before = phone.cookie;
    f.stop();
    ASSERT_TRUE(f.start(f.writeScenario("none.scn", "device 0 name=\"Simulated voice line 0\" "
                                                    "modes=12\n")));
    WebClient::Reply old, fresh;
    RunBeside([&] {
        phone.closeConnection();
        old = phone.get("/");
        ASSERT_TRUE(phone.logIn("secret"));
        fresh = phone.get("/");
    });
    EXPECT_EQ(old.status, 303);
    EXPECT_NE(phone.cookie, before);
    EXPECT_EQ(Ids(fresh.body), QStringList{QString::fromLatin1(messageId)});
    EXPECT_FALSE(fresh.body.contains("5550123"));
    EXPECT_TRUE(f.program->recording->lists.lstUnread().isEmpty());
}

TEST(WebPages, KeepOnTheRecordingsPageIsTheCataloguesAndDeleteLeavesTheFileMarked)
{
    ProgramFixture f;
    const int port = FreeTcpPort();
    ASSERT_GT(port, 0);
    WriteCalibratedWebSettings(f.home, port, QStringLiteral("secret"));
    ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kCalls))) << f.scenarioError.toStdString();
    f.clock.advance(70000);
    RecordLists& lists = f.program->recording->lists;
    ASSERT_EQ(lists.lstLastTen().size(), 1);
    const QString pickedUp = lists.lstLastTen().value(0);
    const QByteArray id = RecordingId(pickedUp);
    CallRows& rows = *f.program->callRows;
    WebClient phone(port);

    WebClient::Reply kept, keptPage, unkept, unkeptPage;
    RunBeside([&] {
        ASSERT_TRUE(phone.logIn("secret"));
        const QByteArray player = phone.get("/play/" + id).body;
        EXPECT_TRUE(player.contains("action=\"/keep/" + id + "\"")) << player.toStdString();
        EXPECT_TRUE(player.contains("<button>Keep</button>"));
        kept = phone.post("/keep/" + id, "csrf=" + WebClient::csrfOf(player));
        keptPage = phone.get("/play/" + id);
    });
    EXPECT_LT(kept.status, 400) << kept.body.toStdString();
    EXPECT_TRUE(rows.isKept(pickedUp));
    EXPECT_TRUE(keptPage.body.contains("<span class=\"kept\">Kept</span>"));
    EXPECT_TRUE(keptPage.body.contains("<button>Do not keep</button>"));
    RunBeside([&] {
        unkept = phone.post("/keep/" + id, "csrf=" + WebClient::csrfOf(keptPage.body));
        unkeptPage = phone.get("/play/" + id);
    });
    EXPECT_LT(unkept.status, 400);
    EXPECT_FALSE(rows.isKept(pickedUp));
    EXPECT_FALSE(unkeptPage.body.contains("class=\"kept\""));

    // Without the page's token nothing changes.
    WebClient::Reply forged;
    RunBeside([&] { forged = phone.post("/keep/" + id, "csrf=nonsense"); });
    EXPECT_EQ(forged.status, 403);
    EXPECT_FALSE(rows.isKept(pickedUp));

    // Delete on the page: the entry goes, the file stays, the row says when.
    const QDateTime deletedAt = f.clock.localNow();
    WebClient::Reply deleted;
    RunBeside([&] {
        deleted = phone.post("/delete/" + id, "csrf=" + WebClient::csrfOf(unkeptPage.body));
    });
    EXPECT_LT(deleted.status, 400);
    EXPECT_TRUE(lists.lstLastTen().isEmpty());
    EXPECT_TRUE(QFile::exists(f.recording(pickedUp)));
    const std::optional<CallRow> row = rows.catalogue().findFile(pickedUp).value();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->unlisted, deletedAt);
    EXPECT_FALSE(row->deleted.isValid());
    f.stop();
}
