// The owner's calls through the assembled program on the fake clock: a message
// left by a first call, then the owner calling in, logging in with "*" and the
// PIN and hearing it; what the far end heard, what the lists and the catalogue
// say afterwards, and that the PIN is nowhere in the journal or the settings.
#include "messages/RemoteAccess.h"
#include "audio/AudioFileDecoder.h"
#include "audio/SpokenPrompts.h"
#include "base/SettingsStore.h"
#include "base/TextTable.h"
#include "calls/RemoteSession.h"
#include "messages/Messages.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/FarEndMatch.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestWave.h"

#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString kPin = QStringLiteral("246813");

void SetPin(const ProgramFixture& f, const QString& pin)
{
    SettingsStore settings(f.home.settingsFile(), f.home.data() + "/settings.txt");
    ASSERT_TRUE(StoreRemotePin(settings, pin).ok());
}

void WriteGreeting(const ProgramFixture& f, int seconds)
{
    std::vector<std::int16_t> speech = DecodeSource(DemoFile("caller-speech.wav"));
    speech.resize(std::size_t(seconds) * 8000);
    WriteTestWave(f.home.data() + "/Greeting.wav", 8000, 1, speech);
}

// Call 1 (offered at 1000 ms, answered at 7000 ms) leaves message.wav after
// the greeting; call 2 is offered at 40000 ms and answered at 46000 ms.
QByteArray TwoCalls(const QByteArray& secondCall)
{
    return QByteArray("heard folder=heard\n"
                      "1000 0 ring count=10 interval=2000\n"
                      "18000 0 audio file=message.wav\n"
                      "28000 0 hangup\n"
                      "40000 0 ring count=10 interval=2000\n") +
           secondCall + "130000 quit\n";
}

// Where the middle of `needle` (at most a second of it) lies in `haystack`
// from sample `from` on, or -1. The far end hears the samples played exactly.
qint64 Find(const std::vector<std::int16_t>& haystack, const std::vector<std::int16_t>& needle,
            qint64 from = 0)
{
    if (needle.size() < 800 || from < 0 || from >= static_cast<qint64>(haystack.size()))
        return -1;
    const std::size_t length = std::min<std::size_t>(needle.size() / 2, 8000);
    const auto middle = needle.begin() + static_cast<std::ptrdiff_t>(needle.size() / 4);
    const auto it = std::search(haystack.begin() + from, haystack.end(), middle,
                                middle + static_cast<std::ptrdiff_t>(length));
    return it == haystack.end() ? -1 : it - haystack.begin();
}

std::vector<std::int16_t> Decoded(const QString& path)
{
    const auto pcm = DecodeToPcm8kMono(path);
    EXPECT_TRUE(pcm.ok()) << path.toStdString();
    return pcm.ok() ? pcm.value() : std::vector<std::int16_t>{};
}

struct OwnerRun {
    ProgramFixture f;
    QString message; // call 1's recording
    std::vector<HeardCall> calls;
    int languageBase = 0; // as the text table's: 0, 1000, 2000

    bool go(const QByteArray& secondCall, int greetingSeconds)
    {
        f.writeCalibratedSettings();
        if (languageBase != 0)
            WriteAll(
                f.home.settingsFile(),
                ReadAll(f.home.settingsFile())
                    .replace("Language=0", "Language=" + QByteArray::number(languageBase / 1000)));
        SetPin(f, kPin);
        if (greetingSeconds > 0)
            WriteGreeting(f, greetingSeconds);
        const QString script = f.writeScenario("remote.scn", TwoCalls(secondCall));
        if (!f.start(script) || !f.runUntilEnded())
            return false;
        calls = f.heardCalls();
        const QStringList recordings = f.recordings();
        if (!recordings.isEmpty())
            message = recordings.front();
        return true;
    }
    RecordLists& lists() { return f.program->recording->lists; }
    std::optional<CallRow> row()
    {
        auto found = f.program->callRows->catalogue().findFile(message);
        return found.ok() ? found.value() : std::nullopt;
    }
    void expectNoPinAnywhere()
    {
        for (const QString& line : f.journal())
            EXPECT_FALSE(line.contains(kPin)) << line.toStdString();
        EXPECT_FALSE(f.settingsText().contains(kPin));
        EXPECT_FALSE(f.journal().join("\n").contains(kPin.left(4)));
    }
};

} // namespace

TEST(RemoteAccess, TheOwnerHearsTheNewMessageAndTheCallLeavesNoRecording)
{
    // In each language: English, and Mandarin for both Chinese interfaces.
    for (const int base : {0, 1000, 2000}) {
        SCOPED_TRACE(base);
        OwnerRun r;
        r.languageBase = base;
        // A 10 s greeting: the PIN's entry ends while it still plays.
        ASSERT_TRUE(r.go("47000 0 keys digits=*246813 gap=150\n", 10));
        const QStringList journal = r.f.journal();
        EXPECT_TRUE(journal.contains(QString::fromUtf8(TextTable::Entry(1250 + base)) + "0"))
            << journal.join("\n").toStdString();
        r.expectNoPinAnywhere();

        // Only call 1's message: the owner's call is none.
        ASSERT_EQ(r.f.recordings(), QStringList{r.message});
        EXPECT_TRUE(r.lists().lstUnread().isEmpty());
        EXPECT_TRUE(r.lists().lstLastTen().contains(r.message));
        const auto row = r.row();
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->heard.isValid());
        EXPECT_EQ(row->heardWhere, "phone");

        ASSERT_EQ(r.calls.size(), 2u);
        const HeardCall& owner = r.calls[1];
        // In order: how many, the message's announcement, the message, the menu,
        // goodbye.
        const SpokenPrompts prompts(r.f.home.data(), base);
        const QStringList before = prompts.newMessageCount(1) +
                                   prompts.messageHeader(1, row->started, row->number) +
                                   QStringList{r.f.recording(r.message)};
        const QStringList after{prompts.sentence("menu"), prompts.sentence("goodbye")};
        qint64 at = 0;
        for (const QString& path : before + after) {
            SCOPED_TRACE(path.toStdString());
            const qint64 found = Find(owner.pcm, Decoded(path), at);
            ASSERT_GE(found, 0) << "not heard, or out of order";
            at = found + 1;
        }
        EXPECT_EQ(owner.at("heard tone:*"), -1) << "the greeting went on to its tone";
        // Goodbye 20 s after the menu, then the program hangs up.
        EXPECT_EQ(owner.at("hangup"), -1);
        EXPECT_GE(owner.at("idle"), 9000 + 7000 + RemoteSessions::kIdleMs);
    }
}

TEST(RemoteAccess, ThePinDuringAMissingGreetingDiscardsTheMessageAlreadyRecording)
{
    OwnerRun r;
    // No greeting: the tone at once and the recording from about 46.6 s on.
    ASSERT_TRUE(r.go("48000 0 keys digits=*246813# gap=150\n", 0));
    EXPECT_TRUE(r.f.journal().contains("Remote access on line 0"))
        << r.f.journal().join("\n").toStdString();
    r.expectNoPinAnywhere();
    EXPECT_EQ(r.f.recordings(), QStringList{r.message});
    EXPECT_TRUE(r.lists().lstUnread().isEmpty());
    EXPECT_TRUE(r.f.home.data().size() > 0);
    EXPECT_TRUE(FilesEndingWith(r.f.home, ".name").isEmpty());
}

TEST(RemoteAccess, AnOwnerWhosePressedStarMeetsTheLinesOwnToneStillLogsIn)
{
    // When the line's own tone goes out on the owner's call.
    qint64 toneAt = -1;
    {
        OwnerRun first;
        ASSERT_TRUE(first.go("", 3));
        ASSERT_EQ(first.calls.size(), 2u);
        toneAt = first.calls[1].at("heard tone:*");
        ASSERT_GT(toneAt, 0);
    }
    // The owner's "*" lands within the tone, so it is taken for its echo; the
    // PIN after it must neither be journaled nor lost.
    OwnerRun r;
    const QByteArray keys =
        QByteArray::number(40000 + toneAt + 100) + " 0 keys digits=*246813 gap=150\n";
    ASSERT_TRUE(r.go(keys, 3));
    EXPECT_TRUE(r.f.journal().contains("Remote access on line 0"))
        << r.f.journal().join("\n").toStdString();
    r.expectNoPinAnywhere();
}

TEST(RemoteAccess, AKeyWhileAMessagePlaysStartsWhatItAsksForInWhole)
{
    // 5 at 20 s into the owner's call, while the message plays: it is heard
    // again from its start.
    OwnerRun r;
    ASSERT_TRUE(r.go("47000 0 keys digits=*246813 gap=150\n60000 0 keys digits=5\n", 10));
    ASSERT_EQ(r.calls.size(), 2u);
    const qint64 keyAt = (60000 - 40000) * 8;
    EXPECT_GE(Find(r.calls[1].pcm, Decoded(r.f.recording(r.message)), keyAt), 0)
        << "the message was cut off by the end of the one it replaced";
}

TEST(RemoteAccess, ThreeSwitchesTheAwayGreetingOnAndOff)
{
    struct Case {
        const char* name;
        QByteArray presses;
        const char* setting; // AwayUntil after the call
        const char* heard;   // the sentence said last
    };
    const Case cases[] = {
        {"once: on, with no end", "60000 0 keys digits=3\n", "always", "away-on"},
        {"twice: off again", "60000 0 keys digits=3\n70000 0 keys digits=3\n", "", "away-off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerRun r;
        ASSERT_TRUE(r.go("47000 0 keys digits=*246813 gap=150\n" + c.presses, 10));
        EXPECT_EQ(r.f.program->settings.ReadSetting("Greetings", "AwayUntil"), c.setting);
        ASSERT_EQ(r.calls.size(), 2u);
        const SpokenPrompts prompts(r.f.home.data(), 0);
        EXPECT_GE(Find(r.calls[1].pcm, Decoded(prompts.sentence(c.heard))), 0);
        r.expectNoPinAnywhere();
    }
}

TEST(RemoteAccess, WhatTheOwnerDoesReachesTheListsAndTheCatalogue)
{
    struct Case {
        const char* name;
        QByteArray steps; // after the login entry at 47000 ms (login about 50 s)
        bool heard;       // the message counts as heard
        bool listed;      // the message is in a list
    };
    const Case cases[] = {
        {"the caller hangs up mid-message: nothing heard", "60000 0 hangup\n", false, true},
        {"7 while the message plays: deleted from its list, the file stays",
         "60000 0 keys digits=7\n80000 0 hangup\n", false, false},
        {"9 while the message plays: kept, so heard", "60000 0 keys digits=9\n80000 0 hangup\n",
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerRun r;
        ASSERT_TRUE(r.go("47000 0 keys digits=*246813 gap=150\n" + c.steps, 10));
        ASSERT_EQ(r.f.recordings(), QStringList{r.message});
        EXPECT_TRUE(QFileInfo::exists(r.f.recording(r.message)));
        const auto row = r.row();
        ASSERT_TRUE(row);
        EXPECT_EQ(row->heard.isValid(), c.heard);
        const bool listed =
            r.lists().lstUnread().contains(r.message) || r.lists().lstLastTen().contains(r.message);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(r.lists().lstUnread().contains(r.message), !c.heard && c.listed);
    }
}

TEST(RemoteAccess, ThreeWrongPinsOnOneCallHangItUpAndNoneIsJournaled)
{
    OwnerRun r;
    ASSERT_TRUE(r.go("47000 0 keys digits=*111111 gap=150\n"
                     "52000 0 keys digits=*222222 gap=150\n"
                     "57000 0 keys digits=*333333 gap=150\n",
                     3));
    const QStringList journal = r.f.journal();
    EXPECT_EQ(journal.filter("Wrong PIN on line 0").size(), 3) << journal.join("\n").toStdString();
    EXPECT_FALSE(journal.contains("Remote access on line 0"));
    for (const char* pin : {"111111", "222222", "333333"})
        EXPECT_FALSE(journal.join("\n").contains(pin));
    ASSERT_EQ(r.calls.size(), 2u);
    // The program hung up once the third entry had run and its prompt was said.
    EXPECT_EQ(r.calls[1].at("hangup"), -1);
    EXPECT_LE(r.calls[1].at("idle"), 57900 + 3200 + 5000 - 40000);
    // The message of call 1 is still new.
    EXPECT_TRUE(r.lists().lstUnread().contains(r.message));
}

TEST(RemoteAccess, WithoutAPinNobodyGetsIn)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    const QString script = f.writeScenario("nopin.scn", TwoCalls("48000 0 keys digits=*000000\n"
                                                                 "70000 0 hangup\n"));
    ASSERT_TRUE(f.start(script));
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_TRUE(f.journal().contains("Wrong PIN on line 0"))
        << f.journal().join("\n").toStdString();
    EXPECT_FALSE(f.journal().join("\n").contains("000000"));
    EXPECT_EQ(f.program->recording->lists.lstUnread().size(), 2)
        << "the second caller's message was not recorded";
}

TEST(RemoteAccess, TheOwnerRecordsANewGreetingByPhone)
{
    struct Case {
        const char* name;
        const char* steps; // after "#" at 64000 ms ends the first recording
        bool kept;
        double maxSeconds; // from the last key 8 or 2 to its "#"
    };
    const Case cases[] = {
        {"1 after the playback keeps it as the greeting", "80000 0 keys digits=1\n", true, 12.5},
        {"2 records again; 1 keeps the second one",
         "70000 0 keys digits=2\n80000 0 keys digits=#\n95000 0 keys digits=1\n", true, 10.5},
        {"any other key keeps the old greeting", "80000 0 keys digits=3\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerRun r;
        ASSERT_TRUE(r.go(QByteArray("47000 0 keys digits=*246813 gap=150\n"
                                    "52000 0 keys digits=8\n"
                                    "57000 0 audio file=caller-speech.wav\n"
                                    "64000 0 keys digits=#\n") +
                             c.steps + "100000 0 hangup\n",
                         10));
        const QString greetingPath = r.f.home.data() + "/Greeting.wav";
        const std::vector<std::int16_t> greeting = Decoded(greetingPath);
        ASSERT_EQ(r.calls.size(), 2u);
        if (c.kept) {
            // What was said between the beep and "#", and played back to the owner.
            EXPECT_GE(greeting.size(), 5u * 8000);
            EXPECT_LE(double(greeting.size()), c.maxSeconds * 8000);
            EXPECT_GE(Find(r.calls[1].pcm, greeting), 0);
        } else {
            EXPECT_EQ(greeting.size(), 10u * 8000) << "the old greeting was replaced";
        }
        EXPECT_EQ(r.f.recordings(), QStringList{r.message});
    }
}

TEST(RemoteAccess, TheTenthWrongPinLocksItAcrossARestartAndTheOwnerIsTold)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    SetPin(f, kPin);
    {
        // Nine wrong PINs on earlier calls.
        SettingsStore settings(f.home.settingsFile(), f.home.data() + "/settings.txt");
        settings.WriteSetting("Remote", "WrongPins", "9");
    }
    const QByteArray call = "1000 0 ring count=10 interval=2000\n"
                            "9000 0 keys digits=*999999\n"
                            "20000 0 hangup\n"
                            "30000 quit\n";
    ASSERT_TRUE(f.start(f.writeScenario("wrong.scn", call)));
    QStringList notices;
    QObject::connect(
        f.program->messages.get(), &Messages::ownerNotice,
        [&](const QString& summary, const QString& body) { notices << summary + " / " + body; });
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_EQ(notices.size(), 1);
    EXPECT_EQ(f.journal().filter("remote access locked until").size(), 1)
        << f.journal().join("\n").toStdString();
    f.stop();

    // After a restart the right PIN is refused too, and the call is a message.
    const QByteArray owner = QByteArray("heard folder=heard\n"
                                        "1000 0 ring count=10 interval=2000\n"
                                        "9000 0 keys digits=*") +
                             kPin.toLatin1() +
                             "\n"
                             "12000 0 audio file=message.wav\n"
                             "30000 0 hangup\n"
                             "40000 quit\n";
    ASSERT_TRUE(f.start(f.writeScenario("locked.scn", owner)));
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_TRUE(f.journal().contains("Remote access locked, PIN refused on line 0"))
        << f.journal().join("\n").toStdString();
    EXPECT_FALSE(f.journal().contains("Remote access on line 0"));
    EXPECT_EQ(f.program->recording->lists.lstUnread().size(), 2) << "both calls are messages";
    EXPECT_FALSE(f.journal().join("\n").contains(kPin));
}

TEST(RemoteAccess, OnACallPickedUpInTheHouseThePinIsNoWayInAndIsNotJournaled)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    SetPin(f, kPin);
    const QString script = f.writeScenario("pickup.scn", "1000 0 ring count=10 interval=2000\n"
                                                         "1000 0 audio file=caller-speech.wav\n"
                                                         "3500 0 pickup\n"
                                                         "6000 0 keys digits=*246813\n"
                                                         "20000 0 hangup\n"
                                                         "30000 quit\n");
    ASSERT_TRUE(f.start(script));
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_TRUE(f.journal().contains("Wrong PIN on line 0"))
        << f.journal().join("\n").toStdString();
    EXPECT_FALSE(f.journal().contains("Remote access on line 0"));
    EXPECT_FALSE(f.journal().join("\n").contains(kPin));
    // The conversation is recorded as ever.
    ASSERT_EQ(f.recordings().size(), 1);
    EXPECT_TRUE(f.recordings().front().startsWith(u'M'));
}
