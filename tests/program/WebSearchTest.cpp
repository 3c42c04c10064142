// The web list's search through the assembled program on the fake clock: it runs
// on the catalogue, so it finds recordings the record lists no longer hold, by
// number, phone book name, date, line and kind, a page at a time, and a
// recording it finds opens, plays and downloads; an id of a file the catalogue
// does not hold in the recording folder names nothing.
#include "tests/support/CalibratedSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/WebClient.h"

#include "audio/RecordingName.h"
#include "audio/RecordingWriter.h"
#include "dialer/PhoneBook.h"
#include "records/Catalogue.h"
#include "web/RecordingIds.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr int kOld = 120;
// Two seconds of TrueSpeech frames.
const QByteArray kAudio = QByteArray(1067 * 2, '\0');

// The ids of the recordings a list page links to, in its order.
std::string Ids(const QByteArray& listPage)
{
    static const QRegularExpression play(QStringLiteral("/play/([0-9a-f]+)"));
    QStringList ids;
    for (auto it = play.globalMatch(QString::fromUtf8(listPage)); it.hasNext();) {
        const QString id = it.next().captured(1);
        if (!ids.contains(id))
            ids << id;
    }
    return ids.join(u' ').toStdString();
}

QDateTime OldStart(int i)
{
    return QDateTime(QDate(2001, 8, 1), QTime(9, 0)).addSecs(60 * i);
}

// Recording i of the old ones: messages a minute apart from 2001-08-01 09:00,
// on lines 0, 1, 2, 3 in turn; only the oldest from 5559876.
QString OldName(int i)
{
    const QString number = i == 0 ? QStringLiteral("5559876") : QString::number(5551000 + i);
    return u'A' + RecordingTimestamp(OldStart(i)) + u'~' + number + QStringLiteral(".wav");
}

// A recording written and catalogued as the program does, in `folder`.
CallRow OldRow(const QString& folder, const QString& name, const QDateTime& start, int line)
{
    WriteAll(folder + name, MakeRecordingHeader(kAudio.size()) + kAudio);
    CallRow row;
    row.line = line;
    row.lineKind = QStringLiteral("simulated");
    row.lineName = QStringLiteral("Simulated voice line %1").arg(line);
    row.direction = QStringLiteral("in");
    row.kind = QStringLiteral("A");
    row.started = start;
    row.ended = start.addSecs(10);
    row.number = ParseRecordingName(name).number;
    row.file = name;
    row.folder = folder;
    row.recording = QStringLiteral("written");
    row.seconds = 2;
    row.ending = QStringLiteral("ended");
    return row;
}

std::string OldIds(const std::vector<int>& indexes)
{
    QStringList ids;
    for (const int i : indexes)
        ids << QString::fromLatin1(RecordingId(OldName(i)));
    return ids.join(u' ').toStdString();
}

std::vector<int> Newest(int from, int to, int step = 1)
{
    std::vector<int> indexes;
    for (int i = from; i >= to; i -= step)
        indexes.push_back(i);
    return indexes;
}

} // namespace

TEST(WebSearch, FindsOldRecordingsInTheCatalogueAndOpensThem)
{
    ProgramFixture f;
    const int port = FreeTcpPort();
    ASSERT_GT(port, 0);
    WriteCalibratedWebSettings(f.home, port, QStringLiteral("secret"));
    // Named in the phone book after its call: the catalogue has no name for it.
    WriteAll(f.home.data() + "/PhoneBook.txt",
             PhoneBookEntry::make("Tom Jones", "5551005").toRecord());
    ASSERT_TRUE(f.start(f.writeScenario("none.scn", "device 0 name=\"Simulated voice line 0\" "
                                                    "modes=12\n")));
    Catalogue& catalogue = f.program->callRows->catalogue();
    const QString folder = RecordingFolder(f.home) + u'/';
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i + 1 < kOld; ++i)
        ASSERT_TRUE(catalogue.addCall(OldRow(folder, OldName(i), OldStart(i), i % 4)));
    // The newest is entered in the unheard list as a new recording is (which
    // catalogues it); the rest are only in the catalogue.
    (void)OldRow(folder, OldName(kOld - 1), OldStart(kOld - 1), 3);
    f.program->recording->lists.AddRecording(OldName(kOld - 1), 3);
    std::optional<CallRow> newest = catalogue.findFile(OldName(kOld - 1)).value();
    ASSERT_TRUE(newest);
    newest->line = 3; // as the call's row of a recording made on line 3 has it
    ASSERT_TRUE(catalogue.updateCall(*newest));

    // What must name nothing: a recording file the catalogue does not hold, a
    // row whose file lies in another folder, a row whose name leaves the folder.
    const QDateTime later = OldStart(kOld);
    const QString uncatalogued = u'A' + RecordingTimestamp(later) + QStringLiteral("~5554001.wav");
    WriteAll(folder + uncatalogued, MakeRecordingHeader(kAudio.size()) + kAudio);
    const QString elsewhere = f.home.data() + QStringLiteral("/elsewhere/");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // (Dialled calls, so that they do not stand among the messages' pages.)
    const QString moved = u'O' + RecordingTimestamp(later) + QStringLiteral("~5554002.wav");
    CallRow away = OldRow(elsewhere, moved, later, 0);
    away.kind = QStringLiteral("O");
    ASSERT_TRUE(catalogue.addCall(away));
    const QString outside = u'O' + RecordingTimestamp(later) + QStringLiteral("~5554003.wav");
    CallRow escaping = OldRow(f.home.data() + u'/', outside, later, 0);
    escaping.kind = QStringLiteral("O");
    escaping.file = QStringLiteral("../") + outside;
    escaping.folder = folder;
    ASSERT_TRUE(catalogue.addCall(escaping));

    WebClient phone(port);
    RunBeside([&] { ASSERT_TRUE(phone.logIn("secret")); });

    // Without a search the page is the lists'.
    QByteArray page;
    RunBeside([&] { page = phone.get("/").body; });
    EXPECT_EQ(Ids(page), OldIds({kOld - 1}));

    const struct {
        QByteArray query;
        std::vector<int> found; // old recordings, newest first
        bool more;
    } searches[] = {
        {"q=5559876", {0}, false},
        {"q=2001-08-01%2009:00", {0}, false},
        {"q=2001-08-01%2009:03:00&line=3", {3}, false},
        {"q=2001-08-01%2009:03&line=2", {}, false},
        {"line=3", Newest(kOld - 1, 3, 4), false},
        {"kind=A", Newest(kOld - 1, kOld - 100), true},
        {"kind=A&from=100", Newest(kOld - 101, 0), false},
        {"q=2001-08-01&kind=M", {}, false},
        {"q=555400", {}, false},
        {"q=JONES", {5}, false},
        {"q=jones&line=1", {5}, false},
        {"q=jones&line=2", {}, false},
    };
    for (const auto& s : searches) {
        RunBeside([&] { page = phone.get("/?" + s.query).body; });
        EXPECT_EQ(Ids(page), OldIds(s.found)) << s.query.toStdString();
        EXPECT_EQ(page.contains("from=100"), s.more) << s.query.toStdString();
    }
    // The line comes from the catalogue; the one unheard is marked so.
    RunBeside([&] { page = phone.get("/?q=5551119").body; });
    EXPECT_TRUE(page.contains("class=\"unheard\"")) << page.toStdString();
    EXPECT_TRUE(page.contains("</time> · Line 3")) << page.toStdString();
    RunBeside([&] { page = phone.get("/?q=5559876").body; });
    EXPECT_FALSE(page.contains("class=\"unheard\""));
    EXPECT_TRUE(page.contains("</time> · Line 0")) << page.toStdString();

    // The oldest, found though no list holds it, opens, plays and downloads.
    const QByteArray oldest = RecordingId(OldName(0));
    WebClient::Reply player, audio, original;
    RunBeside([&] {
        (void)phone.get("/?q=5559876");
        player = phone.get("/play/" + oldest);
        audio = phone.get("/audio/" + oldest + ".mp3");
        original = phone.get("/original/" + oldest + ".wav");
    });
    EXPECT_EQ(player.status, 200);
    EXPECT_TRUE(player.body.contains("5559876"));
    EXPECT_FALSE(player.body.contains("action=\"/delete/")) << "no list entry to delete";
    EXPECT_EQ(audio.status, 200);
    EXPECT_TRUE(audio.has("content-type: audio/mpeg"));
    EXPECT_GT(audio.body.size(), 0);
    EXPECT_EQ(original.status, 200);
    EXPECT_TRUE(original.body == ReadAll(folder + OldName(0)));

    for (const QString& name : {uncatalogued, moved, QStringLiteral("../") + outside}) {
        WebClient::Reply reply;
        RunBeside([&] {
            (void)phone.get("/?q=555400");
            reply = phone.get("/play/" + RecordingId(name));
        });
        EXPECT_EQ(reply.status, 404) << name.toStdString();
    }
}
