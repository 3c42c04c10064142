/*
 * Tests how a call gets its greeting, from the bare decision up to the journal. The first tests
 * hand ChooseGreeting plain facts, with file states looked up in a map, so no disk or real clock
 * is involved. The order tried is away, clock rules, known or withheld caller, the default
 * greeting, then the built-in one, and a file that cannot play is noted and passed over. Later
 * tests use CoreFixture, with real files, settings and a journal, to check how files are
 * classified and that a lasting complaint is journaled once while each call's greeting is
 * journaled every time.
 */
#include "rules/GreetingRules.h"
#include "rules/Away.h"
#include "rules/GreetingChooser.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/TestWave.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

using State = GreetingFileState;
using Reason = GreetingReason;

// 2001-09-09 was a Sunday.
QDateTime At(int weekdayDigit, const char* time)
{
    // Digit 1 is Sunday the 9th, so 2 gives Monday the 10th and 7 gives Saturday the 15th, the
    // same numbering the day lists of the rules use.
    return QDateTime(QDate(2001, 9, 8 + weekdayDigit), QTime::fromString(time, "hh:mm:ss"));
}

const QString kBuiltIn = QStringLiteral("/shipped/en/greeting.wav");

// Every file there and playable unless the case says otherwise.
struct ChoiceCase {
    const char* what;
    QDateTime now;
    QString away;
    QByteArray rules;
    bool known;
    bool withheld;
    // Holds only the exceptions. A name not found here counts as usable, so a case lists just the
    // files that fail.
    std::map<QString, State> files;
    QString file;
    Reason reason;
    // The files passed over, in the order they were tried. A file whose step did not apply is not
    // among them.
    QStringList skipped;
};

// Turns one row into the facts of a call. The rules go through the real reader as text, so a row
// also depends on that text being parsed. The fileState lambda refers to c, which is fine because
// facts does not outlive this call.
GreetingChoice Choose(const ChoiceCase& c)
{
    GreetingFacts facts;
    facts.now = c.now;
    facts.awayUntil = c.away;
    facts.clockRules = ReadGreetingClockRules(c.rules).rules;
    facts.callerKnown = c.known;
    facts.callerWithheld = c.withheld;
    facts.builtIn = kBuiltIn;
    facts.fileState = [&c](const QString& file) {
        const auto it = c.files.find(file);
        return it == c.files.end() ? State::Usable : it->second;
    };
    return ChooseGreeting(facts);
}

// From 18:00 across midnight to 08:00, on days 2 to 6, Monday to Friday.
const QByteArray kEvening = "Closed.wav,18:00:00-08:00:00,2,3,4,5,6\r\n";
// Both windows cover Monday 12:30, so the order of the lines decides between them. The day lists
// show that digits may be written together as well as with commas.
const QByteArray kLunch = "Lunch.wav,12:00:00-13:00:00,23456\r\nNoon.wav,11:00:00-14:00:00,2\r\n";
const QDateTime kMonday = At(2, "10:00:00");

} // namespace

TEST(GreetingRules, EachStepWinsOverTheNextAndAFileThatCannotPlayIsPassedOver)
{
    const State M = State::Missing;
    // Each row fills the fields of ChoiceCase in order, and the last three are the expected
    // result. In the last row it is Monday 10:00, outside the evening rule, so Closed.wav is never
    // tried and does not appear among the skipped files. With even the built-in greeting missing,
    // the file is empty and the reason is None.
    const ChoiceCase cases[] = {
        {"away beats everything",
         kMonday,
         "2001-09-20 08:00",
         kEvening,
         true,
         false,
         {},
         "GreetingAway.wav",
         Reason::Away,
         {}},
        {"away always",
         kMonday,
         "always",
         {},
         false,
         false,
         {},
         "GreetingAway.wav",
         Reason::Away,
         {}},
        {"away in the past is off",
         kMonday,
         "2001-09-10 09:59",
         {},
         false,
         false,
         {},
         "Greeting.wav",
         Reason::Default,
         {}},
        {"away until this very minute is off",
         kMonday,
         "2001-09-10 10:00",
         {},
         false,
         false,
         {},
         "Greeting.wav",
         Reason::Default,
         {}},
        {"away junk is off",
         kMonday,
         "next week",
         {},
         false,
         false,
         {},
         "Greeting.wav",
         Reason::Default,
         {}},
        {"away file missing: the clock",
         At(2, "19:00:00"),
         "always",
         kEvening,
         false,
         false,
         {{"GreetingAway.wav", M}},
         "Closed.wav",
         Reason::Clock,
         {"GreetingAway.wav"}},
        {"clock beats a known caller",
         At(2, "19:00:00"),
         {},
         kEvening,
         true,
         false,
         {},
         "Closed.wav",
         Reason::Clock,
         {}},
        {"clock file empty: the caller's",
         At(2, "19:00:00"),
         {},
         kEvening,
         true,
         false,
         {{"Closed.wav", State::Empty}},
         "GreetingKnown.wav",
         Reason::Known,
         {"Closed.wav"}},
        {"first matching clock line wins",
         At(2, "12:30:00"),
         {},
         kLunch,
         false,
         false,
         {},
         "Lunch.wav",
         Reason::Clock,
         {}},
        {"a matching clock line that cannot play: the next one",
         At(2, "12:30:00"),
         {},
         kLunch,
         false,
         false,
         {{"Lunch.wav", State::NotWave}},
         "Noon.wav",
         Reason::Clock,
         {"Lunch.wav"}},
        {"known caller",
         kMonday,
         {},
         kEvening,
         true,
         false,
         {},
         "GreetingKnown.wav",
         Reason::Known,
         {}},
        {"known caller's file missing",
         kMonday,
         {},
         {},
         true,
         false,
         {{"GreetingKnown.wav", M}},
         "Greeting.wav",
         Reason::Default,
         {"GreetingKnown.wav"}},
        {"withheld caller",
         kMonday,
         {},
         {},
         false,
         true,
         {},
         "GreetingWithheld.wav",
         Reason::Withheld,
         {}},
        {"withheld file not a wave",
         kMonday,
         {},
         {},
         false,
         true,
         {{"GreetingWithheld.wav", State::NotWave}},
         "Greeting.wav",
         Reason::Default,
         {"GreetingWithheld.wav"}},
        {"anyone else", kMonday, {}, {}, false, false, {}, "Greeting.wav", Reason::Default, {}},
        {"no greeting of one's own: the built-in one",
         kMonday,
         {},
         {},
         false,
         false,
         {{"Greeting.wav", M}},
         kBuiltIn,
         Reason::BuiltIn,
         {"Greeting.wav"}},
        {"every step missing",
         kMonday,
         "always",
         kEvening,
         true,
         false,
         {{"GreetingAway.wav", M},
          {"GreetingKnown.wav", M},
          {"Greeting.wav", State::Empty},
          {kBuiltIn, M}},
         {},
         Reason::None,
         {"GreetingAway.wav", "GreetingKnown.wav", "Greeting.wav", kBuiltIn}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const GreetingChoice choice = Choose(c);
        EXPECT_EQ(choice.file, c.file);
        EXPECT_EQ(choice.reason, c.reason);
        // Only the names are compared, but their order counts too, so this also checks the
        // sequence in which the steps were tried.
        QStringList skipped;
        for (const GreetingSkip& s : choice.skipped)
            skipped << s.file;
        EXPECT_EQ(skipped, c.skipped);
    }
}

TEST(GreetingRules, ClockLinesExcludeTheirStartAndEndSecondAndRunAcrossMidnight)
{
    struct Edge {
        const char* what;
        QDateTime now;
        bool closed;
    };
    // Both ends of the window are open: 18:00:00 and 08:00:00 are outside, 18:00:01 and 07:59:59
    // inside. After midnight the weekday of the present moment is looked up, not that of the
    // evening before. Saturday at 03:00 is therefore not closed, although Friday is listed and its
    // evening began the window.
    const Edge edges[] = {
        {"exactly the start second", At(2, "18:00:00"), false},
        {"one second after the start", At(2, "18:00:01"), true},
        {"one second before midnight", At(2, "23:59:59"), true},
        {"midnight", At(3, "00:00:00"), true},
        {"after midnight, a listed weekday", At(3, "07:59:59"), true},
        {"exactly the end second", At(3, "08:00:00"), false},
        {"after midnight, a weekday not listed", At(7, "03:00:00"), false},
        {"the day", At(3, "12:00:00"), false},
    };
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.what);
        const GreetingChoice choice =
            Choose({e.what, e.now, {}, kEvening, false, false, {}, {}, Reason::None, {}});
        // No row names a caller or a missing file, so whenever the clock rule does not match, the
        // choice can only fall through to the default greeting.
        EXPECT_EQ(choice.reason, e.closed ? Reason::Clock : Reason::Default);
    }
}

TEST(GreetingRules, ClockLinesAreReadAsRingRulesAre)
{
    const GreetingClockRuleLoad load =
        ReadGreetingClockRules("Closed.wav,18:00:00-08:00:00,2,3,4,5,6\r\n"
                               "no times here\r\n"
                               "\r\n"
                               "../etc/passwd,01:00:00-02:00:00,1\n"
                               "Late.wav,25:00:00-02:00:00,1\n"
                               "Weekend.wav,00:00:00-00:00:00,17");
    ASSERT_EQ(load.rules.size(), 2u);
    EXPECT_EQ(load.rules[0].file, "Closed.wav");
    // Times are kept as seconds since midnight, so 18:00:00 is 64800.
    EXPECT_EQ(load.rules[0].when.fromTime, 18 * 3600);
    EXPECT_EQ(load.rules[0].when.toTime, 8 * 3600);
    // The day list is kept as written, with its leading comma, which lets formatting give back the
    // same text as was read.
    EXPECT_EQ(load.rules[0].when.days, ",2,3,4,5,6");
    EXPECT_EQ(FormatGreetingClockRule(load.rules[0]), "Closed.wav,18:00:00-08:00:00,2,3,4,5,6");
    EXPECT_EQ(load.rules[1].when.days, ",17");
    EXPECT_EQ(load.skippedLines, (QList<int>{2, 4, 5}));
}

TEST(GreetingRules, AwayEndingWhileACallRingsGivesTheUsualGreetingAtTheAnswer)
{
    // Offered at 07:59:50 with Away until 08:00; answered after the rings at 08:00:05.
    const ChoiceCase ringing{
        "", At(2, "07:59:50"), "2001-09-10 08:00", {}, false, false, {}, {}, Reason::None, {}};
    EXPECT_EQ(Choose(ringing).reason, Reason::Away);
    ChoiceCase answered = ringing;
    // Nothing but the time changes. The away limit is compared with the time of each choice, so a
    // choice made at the offer does not bind the one made at the answer.
    answered.now = At(2, "08:00:05");
    EXPECT_EQ(Choose(answered).file, "Greeting.wav");
}

TEST(GreetingRules, AnnounceOnlyNamesGreetingsWhateverTheirCase)
{
    // Names are split at semicolons and trimmed, and empty pieces are dropped. Their case is kept
    // here, so matching has to ignore it later.
    const QStringList list = ParseAnnounceOnly(" GreetingAway.wav ; closed.wav;;");
    EXPECT_EQ(list, (QStringList{"GreetingAway.wav", "closed.wav"}));
    EXPECT_TRUE(IsAnnounceOnly({"GreetingAway.wav", list}));
    EXPECT_TRUE(IsAnnounceOnly({"Closed.wav", list}));
    EXPECT_FALSE(IsAnnounceOnly({"Greeting.wav", list}));
    // An empty name means no greeting was chosen, and it must not match the empty pieces of the
    // setting.
    EXPECT_FALSE(IsAnnounceOnly({"", list}));
}

TEST(GreetingFiles, AMissingEmptyOrDamagedFileCannotPlay)
{
    CoreFixture f;
    const QString dir = f.home.data();
    // Writes raw bytes without any header. The file closes when the lambda returns, so its content
    // is on disk before its state is asked for.
    const auto put = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    WriteTestWave(dir + "/good.wav", 8000, 1, std::vector<std::int16_t>(800, 100));
    put("zero.wav", {});
    // A proper header with no samples counts as empty, just like a file of zero bytes.
    WriteTestWave(dir + "/nosound.wav", 8000, 1, {});
    put("text.wav", "hello, this is no wave");
    EXPECT_EQ(GreetingFileStateOf(dir + "/good.wav"), State::Usable);
    EXPECT_EQ(GreetingFileStateOf(dir + "/zero.wav"), State::Empty);
    EXPECT_EQ(GreetingFileStateOf(dir + "/nosound.wav"), State::Empty);
    EXPECT_EQ(GreetingFileStateOf(dir + "/text.wav"), State::NotWave);
    EXPECT_EQ(GreetingFileStateOf(dir + "/gone.wav"), State::Missing);
}

TEST(GreetingChooser, TheJournalNamesEachFilePassedOverOnceAndEveryCallsGreeting)
{
    CoreFixture f;
    // The lambda decides which callers are known. It accepts the digits of the suffix set below,
    // without the tilde, so the choice starts at GreetingKnown.wav.
    GreetingChooser chooser(f.core, {[](const QString& n) { return n == "5551234"; }, {}});
    QFile bad(f.core.dataFile("GreetingKnown.wav"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("junk");
    // Closing flushes the junk to disk, where the chooser is about to read it.
    bad.close();
    f.core.lineTable.line[1].callerSuffix = "~5551234";
    for (int call = 0; call < 2; ++call) {
        const GreetingChooser::LineGreeting g = chooser.chooseForLine(1);
        EXPECT_TRUE(g.path.isEmpty());
        EXPECT_FALSE(g.announceOnly);
    }
    const QStringList events = f.events();
    EXPECT_EQ(events.filter("Greeting passed over: GreetingKnown.wav (not a WAVE file)").size(), 1)
        << events.join('\n').toStdString();
    EXPECT_EQ(events.filter("Greeting passed over: Greeting.wav (missing)").size(), 1);
    // Two calls give two lines here, while the two files passed over were named once each above.
    EXPECT_EQ(events.filter("Greeting on line 1: - (no greeting)").size(), 2);
}

TEST(GreetingChooser, LinesOfGreetingsTxtThatAreNoRulesAreJournaledOnce)
{
    CoreFixture f;
    GreetingChooser chooser(f.core, {});
    WriteAll(f.core.dataFile("Greetings.txt"),
             "Closed.wav,18:00:00-08:00:00,23456\r\nClosed.wav from six\r\n");
    (void)chooser.chooseForLine(0);
    (void)chooser.chooseForLine(0);
    const QStringList named = f.events().filter("Greetings.txt");
    ASSERT_EQ(named.size(), 1) << f.events().join('\n').toStdString();
    EXPECT_TRUE(named.front().contains("2")) << named.front().toStdString();
}

TEST(Away, ASettingThatIsNoTimeIsSaidOnceAndLeftAsWritten)
{
    CoreFixture f;
    f.settings.WriteSetting("Greetings", "AwayUntil", "next week");
    Away away(f.core);
    away.check();
    // Three minutes of clock time leave room for a later check to repeat the complaint, and still
    // only one is allowed.
    f.clock.advance(180000);
    EXPECT_FALSE(away.isOn());
    EXPECT_EQ(
        f.events().filter("Away until must be yyyy-mm-dd hh:mm, or always (next week)").size(), 1);
    EXPECT_EQ(f.settings.ReadSetting("Greetings", "AwayUntil"), "next week");
}
