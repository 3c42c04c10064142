// The web pages of the real program on 127.0.0.1, asked with curl as a browser
// and as a hostile client would: the password set by --web-password, the login
// and its rate limit, the session cookie, CSRF, the headers, the paths that try
// to leave the recording folder, playing with byte ranges, marking heard and
// deleting, each change reaching the record lists the main window shows.
#include "audio/AudioFileDecoder.h"
#include "dialer/PhoneBook.h"
#include "tests/support/CalibratedSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TrueSpeechFile.h"
#include "tests/support/WebClient.h"
#include "web/RecordingIds.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kMessage = QStringLiteral("A2026-12-15~18-30-00~5550188.wav");
const QString kPickedUp = QStringLiteral("M2026-12-16~09-10-00~5550199.wav");
constexpr int kMessageSeconds = 12;

struct Reply {
    int status = 0;
    QByteArray headers; // as received, lowercase
    QByteArray body;
    bool has(const QByteArray& headerLine) const { return headers.contains(headerLine); }
};

// One request with curl, bounded in time; the certificate is the program's own,
// which the test takes as a person does after comparing its fingerprint.
class Client {
public:
    explicit Client(int port) : m_base("https://127.0.0.1:" + QByteArray::number(port)) {}

    Reply get(const QByteArray& path, const QStringList& extra = {})
    {
        return run(QStringList{QStringLiteral("--path-as-is")} + extra, path);
    }
    Reply post(const QByteArray& path, const QByteArray& form, const QStringList& extra = {})
    {
        // From a file: a flood does not fit on a command line.
        QTemporaryFile body;
        EXPECT_TRUE(body.open());
        body.write(form);
        body.flush();
        return run(QStringList{QStringLiteral("--data-binary"), u'@' + body.fileName()} + extra,
                   path);
    }
    QByteArray cookie; // "name=value" once logged in

private:
    Reply run(QStringList args, const QByteArray& path)
    {
        QTemporaryFile head;
        EXPECT_TRUE(head.open());
        args = QStringList{QStringLiteral("-k"),         QStringLiteral("-s"), QStringLiteral("-o"),
                           QStringLiteral("-"),          QStringLiteral("-D"), head.fileName(),
                           QStringLiteral("--max-time"), QStringLiteral("20")} +
               args;
        if (!cookie.isEmpty())
            args << QStringLiteral("-H")
                 << QStringLiteral("Cookie: ") + QString::fromLatin1(cookie);
        args << QString::fromLatin1(m_base + path);
        QProcess curl;
        curl.start(QStringLiteral("curl"), args);
        EXPECT_TRUE(curl.waitForFinished(25000));
        Reply r;
        r.body = curl.readAllStandardOutput();
        r.headers = head.readAll().toLower();
        const QList<QByteArray> first = r.headers.split('\n').value(0).split(' ');
        r.status = first.value(1).toInt();
        return r;
    }
    QByteArray m_base;
};

std::vector<std::int16_t> tone(int seconds)
{
    std::vector<std::int16_t> pcm(static_cast<size_t>(8000 * seconds));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / 8000.0));
    return pcm;
}

// A home with the message and a recording picked up on an extension in the
// lists, the phone book naming the caller, and the pages enabled on `port`.
void PrepareHome(const TempHome& home, ProgramRun& run, int port)
{
    run.writeSettings(CalibratedSettings(home, 1) + "[Web]\nEnabled=1\nAddress=127.0.0.1\nPort=" +
                      QByteArray::number(port) + "\n[DataUnread]\n0=" + kMessage.toUtf8() +
                      "\n[Data]\n0=" + kPickedUp.toUtf8() + "\n");
    QDir().mkpath(home.data() + "/waveFiles");
    WriteTrueSpeechRecording(home.data() + "/waveFiles/" + kMessage, tone(kMessageSeconds));
    WriteTrueSpeechRecording(home.data() + "/waveFiles/" + kPickedUp, tone(3));
    WriteAll(home.data() + "/PhoneBook.txt",
             PhoneBookEntry::make("ALICE SMITH", "5550188").toRecord());
}

// Sets the password as a script does: `parlowin --web-password` reading it.
bool SetPassword(const QByteArray& password)
{
    QProcess set;
    set.start(QStringLiteral(PARLOWIN_EXE), {QStringLiteral("--web-password")});
    if (!set.waitForStarted(5000))
        return false;
    set.write(password + "\n");
    set.closeWriteChannel();
    return set.waitForFinished(20000) && set.exitCode() == 0;
}

// Starts the program for a minute and a half at most; true once it serves.
bool StartServing(ProgramRun& run)
{
    const QString script = run.writeScenario("web.scn", "90000 quit\n");
    return run.start(script) &&
           run.waitFor(
               [&] {
                   return run.journal().join('\n').contains(QStringLiteral("Web access on port"));
               },
               20000);
}

double DecodedSeconds(const QString& mp3Path)
{
    const auto decoded = DecodeToPcm8kMono(mp3Path);
    return decoded.ok() ? static_cast<double>(decoded.value().size()) / 8000.0 : -1;
}

} // namespace

TEST(WebE2E, APhoneLogsInPlaysAMessageMarksItHeardAndDeletesARecording)
{
    TestApplication app;
    TempHome home;
    ProgramRun run(home, PARLOWIN_EXE);
    const int port = FreeTcpPort();
    ASSERT_GT(port, 0);
    PrepareHome(home, run, port);

    // The password, as a script sets it: only its hash is stored, in a file
    // only its owner reads.
    ASSERT_TRUE(SetPassword("correct horse"));
    const QString ini = run.settingsText();
    EXPECT_FALSE(ini.contains(QStringLiteral("correct horse")));
    EXPECT_TRUE(ini.contains(QStringLiteral("PasswordHash=pbkdf2-sha256$")));
    EXPECT_EQ(QFile::permissions(home.settingsFile()) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    ASSERT_TRUE(StartServing(run)) << run.standardError().toStdString();
    // Its certificate is kept in a folder only its owner enters, the key private.
    EXPECT_EQ(QFile::permissions(home.data() + "/Web") &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_EQ(QFile::permissions(home.data() + "/Web/key.pem") &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    Client web(port);
    const QByteArray message = RecordingId(kMessage);
    const QByteArray pickedUp = RecordingId(kPickedUp);

    // Nothing without a session but the login page, its style and script.
    EXPECT_EQ(web.get("/").status, 303);
    EXPECT_TRUE(web.get("/").has("location: /login"));
    EXPECT_EQ(web.get("/audio/" + message + ".mp3").status, 303);
    EXPECT_EQ(web.post("/delete/" + message, "csrf=x").status, 403);
    const Reply login = web.get("/login");
    ASSERT_EQ(login.status, 200) << run.standardError().toStdString();
    for (const QByteArray& h :
         {QByteArray("content-security-policy: default-src 'none'; "
                     "script-src 'self'; style-src 'self';"),
          QByteArray("x-content-type-options: nosniff"), QByteArray("cache-control: no-store")})
        EXPECT_TRUE(login.has(h)) << h.toStdString() << "\n" << login.headers.toStdString();
    // The tab's icon, which every browser asks for: the program's own, a PNG.
    const Reply icon = web.get("/favicon.ico");
    EXPECT_EQ(icon.status, 200);
    EXPECT_TRUE(icon.has("content-type: image/png"));
    EXPECT_TRUE(icon.body.startsWith("\x89PNG\r\n\x1a\n"));

    // A wrong password, then the right one: a cookie only script cannot read,
    // sent only over HTTPS and never from another site.
    EXPECT_EQ(web.post("/login", "password=wrong").status, 403);
    const Reply in = web.post("/login", "password=correct+horse");
    ASSERT_EQ(in.status, 303) << in.body.toStdString();
    static const QRegularExpression cookieRe(
        QStringLiteral("set-cookie: (__host-parlowin=[0-9a-f]{64})"));
    const QString cookieLine = cookieRe.match(QString::fromLatin1(in.headers)).captured(1);
    ASSERT_FALSE(cookieLine.isEmpty()) << in.headers.toStdString();
    for (const char* attribute : {"; secure", "; httponly", "; samesite=strict", "; path=/"})
        EXPECT_TRUE(in.headers.contains(attribute)) << attribute;
    web.cookie = "__Host-parlowin=" + cookieLine.toLatin1().mid(16);

    // The list: the unheard message first, named from the phone book.
    const Reply list = web.get("/");
    ASSERT_EQ(list.status, 200);
    const QByteArray csrf = WebClient::csrfOf(list.body);
    ASSERT_EQ(csrf.size(), 64);
    const qsizetype messageAt = list.body.indexOf("ALICE SMITH 5550188");
    ASSERT_GE(messageAt, 0) << list.body.toStdString();
    EXPECT_LT(messageAt, list.body.indexOf("5550199"));
    EXPECT_TRUE(list.body.contains("class=\"unheard\""));
    // Search by number and by date, filter by kind.
    EXPECT_TRUE(web.get("/?q=0199").body.contains("5550199"));
    EXPECT_FALSE(web.get("/?q=0199").body.contains("5550188"));
    EXPECT_TRUE(web.get("/?q=2026-12-15").body.contains("5550188"));
    EXPECT_FALSE(web.get("/?kind=A").body.contains("5550199"));

    // Paths that try to leave the recording folder reach nothing.
    for (const QByteArray& path :
         {QByteArray("/play/../../../etc/passwd"), QByteArray("/original/..%2f..%2fParlowin.ini"),
          QByteArray("/audio/%2e%2e%2f%2e%2e%2f.config%2fParlowin%2fParlowin.ini"),
          QByteArray("//etc/passwd"), QByteArray("/original/") + kMessage.toUtf8(),
          QByteArray("/audio/") + message + "%00.mp3", QByteArray("/journal/..%2f..%2fWeb")}) {
        const Reply r = web.get(path);
        EXPECT_EQ(r.status, 404) << path.toStdString();
        EXPECT_FALSE(r.body.contains("BEGIN")) << path.toStdString();
    }
    EXPECT_EQ(web.get("/?q=" + QByteArray(5000, 'a')).status, 414);

    // Playing: the MP3 in ranges, as an audio element seeks, and whole.
    const Reply part = web.get("/audio/" + message + ".mp3", {"-H", "Range: bytes=100-199"});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body.size(), 100);
    EXPECT_TRUE(part.has("content-range: bytes 100-199/"));
    const Reply whole = web.get("/audio/" + message + ".mp3");
    ASSERT_EQ(whole.status, 200);
    EXPECT_TRUE(whole.has("content-type: audio/mpeg"));
    EXPECT_EQ(whole.body.mid(100, 100), part.body);
    QTemporaryFile mp3(QDir::tempPath() + "/web-XXXXXX.mp3");
    ASSERT_TRUE(mp3.open());
    mp3.write(whole.body);
    mp3.flush();
    EXPECT_NEAR(DecodedSeconds(mp3.fileName()), kMessageSeconds, 0.3);
    EXPECT_EQ(web.get("/original/" + message + ".wav").body,
              ReadAll(home.data() + "/waveFiles/" + kMessage));

    // A change without the page's CSRF token is refused; with it, the message
    // becomes heard in the lists the main window shows.
    EXPECT_EQ(web.post("/heard/" + message, "").status, 403);
    EXPECT_EQ(web.post("/heard/" + message, "csrf=" + QByteArray(64, 'a')).status, 403);
    EXPECT_EQ(web.post("/heard/" + message, "csrf=" + csrf).status, 303);
    EXPECT_TRUE(IniValue(run.settingsText(), "DataUnread", "0").isEmpty());
    EXPECT_EQ(IniValue(run.settingsText(), "Data", "1"), kMessage);

    // Delete asks in the page; here it is confirmed: the entry goes, the file stays.
    EXPECT_TRUE(web.get("/play/" + pickedUp).body.contains("data-confirm="));
    EXPECT_EQ(web.post("/delete/" + pickedUp, "csrf=" + csrf).status, 303);
    EXPECT_FALSE(web.get("/").body.contains("5550199"));
    EXPECT_EQ(IniValue(run.settingsText(), "Data", "0"), kMessage);
    EXPECT_TRUE(QFile::exists(home.data() + "/waveFiles/" + kPickedUp));
    EXPECT_EQ(web.get("/play/" + pickedUp).status, 404);

    // The journal: the list of days and today's lines.
    const Reply days = web.get("/journal");
    ASSERT_EQ(days.status, 200);
    static const QRegularExpression dayRe(QStringLiteral("/journal/(\\d{4}-\\d\\d-\\d\\d)"));
    const QString today = dayRe.match(QString::fromUtf8(days.body)).captured(1);
    ASSERT_FALSE(today.isEmpty()) << days.body.toStdString();
    EXPECT_TRUE(web.get("/journal/" + today.toLatin1()).body.contains("Web access on port"));

    // Logged out, the cookie opens nothing.
    EXPECT_EQ(web.post("/logout", "csrf=" + csrf).status, 303);
    EXPECT_EQ(web.get("/").status, 303);

    // Bounds: a body above a form's size is refused, a flood on one connection
    // is cut off, and when idle connections take every slot a new one closes
    // the one that has waited longest, so the pages are still served.
    EXPECT_EQ(web.post("/login", "password=" + QByteArray(8000, 'x')).status, 413);
    EXPECT_EQ(web.post("/login", "password=" + QByteArray(2 * 1024 * 1024, 'x')).status, 0);
    {
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 16; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
            ASSERT_TRUE(idle.back()->waitForConnected(5000));
        }
        QTcpSocket extra;
        extra.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        ASSERT_TRUE(extra.waitForConnected(5000));
        EXPECT_TRUE(idle.front()->state() == QAbstractSocket::UnconnectedState ||
                    idle.front()->waitForDisconnected(5000))
            << "the connection idle longest stays open";
        EXPECT_EQ(extra.state(), QAbstractSocket::ConnectedState);
        EXPECT_EQ(web.get("/login").status, 200);
    }
    EXPECT_TRUE(run.waitFor([&] { return web.get("/login").status == 200; }, 10000));

    // Guessing: after five wrong passwords even the right one waits.
    web.cookie.clear();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(web.post("/login", "password=guess" + QByteArray::number(i)).status, 403);
    const Reply held = web.post("/login", "password=correct+horse");
    EXPECT_EQ(held.status, 429);
    EXPECT_TRUE(held.has("retry-after: "));

    run.terminate();
    EXPECT_TRUE(run.waitForExit(20000));
}

TEST(WebE2E, ABrowserOnAPhoneFindsPlaysAndDeletesAMessage)
{
    const QString driver = QStringLiteral(PARLOWIN_SOURCE_DIR "/tests/browser/web-pages.mjs");
    if (!QFile::exists(
            QStringLiteral(PARLOWIN_SOURCE_DIR "/tests/browser/node_modules/playwright-core")) ||
        !QFile::exists(QStringLiteral("/usr/bin/chromium")) ||
        QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        GTEST_SKIP() << "playwright-core (scripts/browser-setup.sh), node or chromium missing";
    TestApplication app;
    TempHome home;
    ProgramRun run(home, PARLOWIN_EXE);
    const int port = FreeTcpPort();
    ASSERT_GT(port, 0);
    PrepareHome(home, run, port);
    ASSERT_TRUE(SetPassword("correct horse"));
    ASSERT_TRUE(StartServing(run)) << run.standardError().toStdString();

    const QString out = home.root() + "/browser";
    QDir().mkpath(out);
    QProcess browser;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WEB_URL", QStringLiteral("https://127.0.0.1:%1").arg(port));
    env.insert("WEB_PASSWORD", "correct horse");
    env.insert("WEB_NUMBER", "5550188");
    env.insert("WEB_OUT", out);
    browser.setProcessEnvironment(env);
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(QStringLiteral("node"), {driver});
    ASSERT_TRUE(browser.waitForStarted(5000));
    const bool finished = browser.waitForFinished(120000);
    if (!finished)
        browser.kill();
    const QByteArray said = browser.readAll();
    ASSERT_TRUE(finished) << said.toStdString();
    EXPECT_EQ(browser.exitCode(), 0) << said.toStdString();

    // The bytes the page played are the message's sound; marked heard, then
    // deleted, it left both lists the main window shows, and its file stayed.
    EXPECT_NEAR(DecodedSeconds(out + "/played.mp3"), kMessageSeconds, 0.3);
    const QString ini = run.settingsText();
    EXPECT_TRUE(IniValue(ini, "DataUnread", "0").isEmpty());
    EXPECT_FALSE(ini.contains(kMessage));
    EXPECT_TRUE(QFile::exists(home.data() + "/waveFiles/" + kMessage));
    // Screenshots for a person to look at, when asked for.
    if (const QByteArray keep = qgetenv("PARLOWIN_WEB_SHOTS"); !keep.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(keep));
        for (const QString& shot : QDir(out).entryList({"*.png"}))
            QFile::copy(out + u'/' + shot, QString::fromLocal8Bit(keep) + u'/' + shot);
    }

    run.terminate();
    EXPECT_TRUE(run.waitForExit(20000));
}
