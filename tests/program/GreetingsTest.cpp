// Which greeting a caller hears, through the assembled program on simulated
// lines and the fake clock: each greeting file a tone of its own, so what the far
// end heard tells which one played.
#include "tests/support/CalibratedSettings.h"
#include "tests/support/FarEndMatch.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/RecordingAudio.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"
#include "tests/support/WebClient.h"

#include "audio/SpokenPrompts.h"
#include "dialer/PhoneBook.h"
#include "records/Catalogue.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Samples per second, used both for the tones written here and for cutting the far end's sound, so
// kRate samples are one second.
constexpr int kRate = 8000;

// Writes a mono sine with a peak of 8000, about a quarter of the 16-bit range. The default length
// must stay above the one second that heardAfterAnswer looks at, or whatever follows the greeting
// would mix into the measured tone.
void WriteTone(const QString& path, double hz, int ms = 1500)
{
    // With the default this is 8000 * 1500 / 1000 = 12000 samples. The product is an int, so ms
    // must stay below about 268000.
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(kRate * ms / 1000));
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * hz * double(i) / kRate));
    WriteTestWave(path, kRate, 1, pcm);
}

// Settings are written in the constructor, before any start. Greeting files, phone book and rules
// must be in the data folder before call(), which starts the program and runs the scenario to its
// end.
struct GreetingsFixture : ProgramFixture {
    explicit GreetingsFixture(const QByteArray& extraSettings = {}, int language = 0)
    {
        QByteArray ini = CalibratedSettings(home, 1, 4);
        // Takes effect only where the calibrated settings hold the text "Language=0".
        ini.replace("Language=0", "Language=" + QByteArray::number(language));
        // The extra text lands at the end of the file, so it has to open with its own section
        // header or its keys would fall into whatever section comes last.
        WriteAll(home.settingsFile(), ini + extraSettings);
    }
    void tone(const char* name, double hz) { WriteTone(home.data() + "/" + name, hz); }
    // One call, answered at the fourth ring (7 s), hung up by the caller at `hangupMs`.
    bool call(const QByteArray& callerId, int hangupMs = 20000)
    {
        // Rings come at 1000, 3000, 5000 and 7000 ms, which puts the fourth at 7 s.
        QByteArray scn = "heard folder=heard\n1000 0 ring count=10 interval=2000\n";
        // An empty callerId leaves the event out altogether; that is how a call without a number
        // is made.
        if (!callerId.isEmpty())
            scn += "1500 0 callerid " + callerId + "\n";
        // Quitting four seconds after the hangup leaves the program time to finish the call, by
        // default a hangup at 20000 and the quit at 24000.
        scn += QByteArray::number(hangupMs) + " 0 hangup\n" + QByteArray::number(hangupMs + 4000) +
               " quit\n";
        if (!start(writeScenario("greet.scn", scn)))
            return false;
        return runUntilEnded();
    }
    std::vector<CallRow> rows() const
    {
        Catalogue c;
        EXPECT_TRUE(c.open(home.data() + "/Parlowin.sqlite"));
        CatalogueQuery all;
        // Deleted rows are asked for too, so a test that expects one row also notices a second one
        // that was marked deleted.
        all.withDeleted = true;
        return c.search(all).value();
    }
    // What the caller heard in the first second after the answer.
    std::vector<std::int16_t> heardAfterAnswer() const
    {
        const auto calls = heardCalls();
        // Anything but exactly one call of at least a second gives an empty result, which
        // HeardTone turns into -1. The tone comparison then fails instead of reading past the end.
        if (calls.size() != 1 || calls.front().pcm.size() < kRate)
            return {};
        return {calls.front().pcm.begin(), calls.front().pcm.begin() + kRate};
    }
};

// A test tone has to be one of these, or HeardTone cannot name it. Each makes a whole number of
// cycles in the one second measured.
const std::vector<double> kTones{400, 600, 800, 1000, 1200};

// Which of kTones the caller heard; -1 for none of them.
double HeardTone(const std::vector<std::int16_t>& pcm)
{
    if (pcm.empty())
        return -1;
    const std::vector<double> shares = ToneShares(pcm, kTones);
    // The shares stand in the order of kTones. The limit of 0.8 asks for one clearly dominant
    // tone: two at 0.5 each would give -1.
    for (std::size_t i = 0; i < kTones.size(); ++i)
        if (shares[i] > 0.8)
            return kTones[i];
    return -1;
}

} // namespace

// The cases overlap on purpose to show precedence: away wins over a matching clock rule, the clock
// rule over a known caller, and a known caller over the greeting for everyone.
TEST(Greetings, EachCallerHearsTheGreetingTheRulesChoose)
{
    struct Case {
        const char* what;
        QByteArray settings;
        QByteArray clockRules;
        QByteArray callerId;
        double heard;
        const char* greeting;
        const char* why;
    };
    // The fixture's clock starts on Thursday 2001-09-06 at 10:00.
    const Case cases[] = {
        {"anyone", {}, {}, "number=5550100", 400, "Greeting.wav", "for every caller"},
        {"a caller in the phone book",
         {},
         {},
         "number=5550188",
         600,
         "GreetingKnown.wav",
         "a caller you know"},
        {"a caller on the allow list",
         {},
         {},
         "number=5550177",
         600,
         "GreetingKnown.wav",
         "a caller you know"},
        {"no number", {}, {}, {}, 1200, "GreetingWithheld.wav", "a caller without a number"},
        {"by the clock",
         {},
         "Closed.wav,09:00:00-11:00:00,5\r\n",
         "number=5550188",
         1000,
         "Closed.wav",
         "by the clock, line 1 of Greetings.txt"},
        {"away", "[Greetings]\nAwayUntil=2001-09-07 08:00\n", "Closed.wav,09:00:00-11:00:00,5\r\n",
         "number=5550188", 800, "GreetingAway.wav", "away"},
        {"away over",
         "[Greetings]\nAwayUntil=2001-09-06 09:00\n",
         {},
         "number=5550100",
         400,
         "Greeting.wav",
         "for every caller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case keeps the row and journal counts below at one.
        GreetingsFixture f(c.settings);
        // All five files exist in every case, so the rules decide what plays and not which file
        // happens to be there.
        f.tone("Greeting.wav", 400);
        f.tone("GreetingKnown.wav", 600);
        f.tone("GreetingAway.wav", 800);
        f.tone("Closed.wav", 1000);
        f.tone("GreetingWithheld.wav", 1200);
        WriteAll(f.home.data() + "/PhoneBook.txt",
                 PhoneBookEntry::make("Tom Jones", "5550188").toRecord());
        WriteAll(f.home.data() + "/Allowed.txt", "5550177\tthe plumber\n");
        if (!c.clockRules.isEmpty())
            WriteAll(f.home.data() + "/Greetings.txt", c.clockRules);
        ASSERT_TRUE(f.call(c.callerId)) << f.scenarioError.toStdString();
        // Comparing doubles exactly works here because HeardTone returns an element of kTones
        // itself, not a computed value.
        EXPECT_EQ(HeardTone(f.heardAfterAnswer()), c.heard);
        const std::vector<CallRow> rows = f.rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().greeting, c.greeting);
        EXPECT_EQ(f.journal()
                      .filter(QStringLiteral("Greeting on line 0: %1 (%2)").arg(c.greeting, c.why))
                      .size(),
                  1)
            << f.journal().join(u'\n').toStdString();
        // The message follows the greeting as ever.
        EXPECT_EQ(rows.front().kind, QStringLiteral("A"));
    }
}

// The caller is in the phone book, so GreetingKnown.wav would be chosen; as it cannot be played,
// the choice falls through to Greeting.wav.
TEST(Greetings, ADamagedGreetingIsPassedOverAndTheJournalSaysWhy)
{
    GreetingsFixture f;
    f.tone("Greeting.wav", 400);
    WriteAll(f.home.data() + "/GreetingKnown.wav", "this is no wave file");
    WriteAll(f.home.data() + "/PhoneBook.txt",
             PhoneBookEntry::make("Tom Jones", "5550188").toRecord());
    ASSERT_TRUE(f.call("number=5550188"));
    EXPECT_EQ(HeardTone(f.heardAfterAnswer()), 400);
    EXPECT_EQ(
        f.journal().filter("Greeting passed over: GreetingKnown.wav (not a WAVE file)").size(), 1);
}

TEST(Greetings, AnAnnouncementOnlyGreetingIsFollowedByNoToneNoRecordingAndAHangUp)
{
    GreetingsFixture f("[Greetings]\nAwayUntil=always\nAnnounceOnly=Closed.wav;GreetingAway.wav\n");
    f.tone("Greeting.wav", 400);
    f.tone("GreetingAway.wav", 800);
    // The caller would stay on the line for a minute.
    ASSERT_TRUE(f.call("number=5550100", 60000));
    EXPECT_EQ(HeardTone(f.heardAfterAnswer()), 800);
    EXPECT_TRUE(f.recordings().isEmpty());
    const auto calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 1u);
    // A step that never happened is reported as -1, so this says that no recording tone was heard.
    EXPECT_EQ(calls.front().at("heard tone:*"), -1);
    const qint64 idle = calls.front().at("idle");
    // Needed before the upper limit, since the -1 of a line that never went idle would pass it.
    ASSERT_GE(idle, 0);
    // The greeting is over about 7.5 s after the offer, while the caller's own hangup would come
    // near 59 s, so only a hangup by the program fits under this limit.
    EXPECT_LT(idle, 15000) << "the line did not hang up after the greeting";
    const std::vector<CallRow> rows = f.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().greeting, "GreetingAway.wav");
    EXPECT_EQ(rows.front().ending, "announced");
    EXPECT_TRUE(rows.front().kind.isEmpty());
    EXPECT_EQ(f.journal().filter("Announcement only: hung up after the greeting on line 0").size(),
              1);
}

TEST(Greetings, AwayEndsByItselfWhenItsTimeHasComeAndTheNextCallerHearsTheUsualGreeting)
{
    // Away until 10:01; the call rings at 10:01:40.
    GreetingsFixture f("[Greetings]\nAwayUntil=2001-09-06 10:01\n");
    f.tone("Greeting.wav", 400);
    f.tone("GreetingAway.wav", 800);
    // Written out because call() always rings at 1000 ms, which would be before the away time has
    // passed.
    ASSERT_TRUE(f.start(f.writeScenario("later.scn", "heard folder=heard\n"
                                                     "100000 0 ring count=10 interval=2000\n"
                                                     "120000 0 hangup\n"
                                                     "125000 quit\n")));
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_EQ(HeardTone(f.heardAfterAnswer()), 400);
    const QStringList ended = f.journal().filter("Away ended (2001-09-06 10:01)");
    EXPECT_EQ(ended.size(), 1) << f.journal().join(u'\n').toStdString();
    // The expired time must leave the settings file as well, not just the choice of greeting.
    EXPECT_FALSE(f.settingsText().contains("AwayUntil=2001"));
}

TEST(Greetings, AMessageTooShortToKeepIsJournaled)
{
    GreetingsFixture f;
    f.tone("Greeting.wav", 400);
    // Greeting and tone are over near 9 s; the caller hangs up a second later.
    ASSERT_TRUE(f.call("number=5550100", 10500));
    EXPECT_TRUE(f.recordings().isEmpty());
    EXPECT_EQ(f.journal().filter("A message too short to keep was not recorded on line 0").size(),
              1)
        << f.journal().join(u'\n').toStdString();
}

TEST(Greetings, AFreshDataFolderGreetsWithTheBuiltInGreetingOfEachLanguage)
{
    for (int language : {0, 1, 2}) {
        SCOPED_TRACE(language);
        GreetingsFixture f({}, language);
        ASSERT_TRUE(f.call("number=5550100"));
        // The languages 0, 1 and 2 are passed on as 0, 1000 and 2000.
        const QString builtIn = SpokenPrompts(f.home.data(), language * 1000).builtInGreeting();
        const std::vector<CallRow> rows = f.rows();
        ASSERT_EQ(rows.size(), 1u);
        if (builtIn.isEmpty() || !QFileInfo::exists(builtIn)) {
            // No built-in greeting ships with this build: the tone alone.
            EXPECT_EQ(rows.front().greeting, "");
            continue;
        }
        EXPECT_EQ(rows.front().greeting, "built-in");
        const std::vector<std::int16_t> spoken = DecodeSource(builtIn);
        const auto calls = f.heardCalls();
        ASSERT_EQ(calls.size(), 1u);
        // The far end must have heard at least the full length of the greeting before the two are
        // aligned.
        ASSERT_GE(calls.front().pcm.size(), spoken.size());
        EXPECT_EQ(AlignSpeech(spoken, calls.front().pcm), 0);
    }
}

TEST(Greetings, TheWebPageShowsAwayAndSwitchesIt)
{
    ProgramFixture f;
    const int port = FreeTcpPort();
    ASSERT_GT(port, 0);
    WriteCalibratedWebSettings(f.home, port, QStringLiteral("secret"));
    ASSERT_TRUE(f.start());
    WebClient phone(port);
    // Filled inside the lambda and checked after it. A failed ASSERT there leaves only the lambda,
    // so the replies stay empty and the checks below fail as well.
    QByteArray off, on, bad, again;
    WebClient::Reply switched, refused;
    bool wasOn = false;
    RunBeside([&] {
        ASSERT_TRUE(phone.logIn("secret"));
        off = phone.get("/").body;
        const QByteArray csrf = "csrf=" + WebClient::csrfOf(off);
        // The form encoding stands for "2001-09-10 08:00": the plus is a space and %3A a colon.
        switched = phone.post("/away", csrf + "&until=2001-09-10+08%3A00");
        on = phone.get("/").body;
        // Has to be read here, because the empty "until" further down switches away off again.
        wasOn = f.program->away.isOn();
        // A text that is no date must be refused without touching the away time already set, hence
        // the single "Away started" line expected below.
        refused = phone.post("/away", csrf + "&until=soon");
        (void)phone.post("/away", csrf + "&until=");
        again = phone.get("/").body;
    });
    EXPECT_TRUE(off.contains("Away is off")) << off.toStdString();
    EXPECT_EQ(switched.status, 303);
    EXPECT_TRUE(on.contains("Away until 2001-09-10 08:00"));
    EXPECT_TRUE(wasOn);
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(again.contains("Away is off"));
    EXPECT_FALSE(f.program->away.isOn());
    EXPECT_EQ(f.journal().filter("Away started (2001-09-10 08:00)").size(), 1);
    // Switching off by hand journals the time that had been set, in the same form as when that
    // time runs out.
    EXPECT_EQ(f.journal().filter("Away ended (2001-09-10 08:00)").size(), 1)
        << f.journal().join(u'\n').toStdString();
}
