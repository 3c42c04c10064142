// A house phone of an exchange line dials out and the provider answers with
// early audio (an announcement in a 183 with SDP): the assembled program in
// this process on the real clock, baresip as the phone registered at it, SIPp
// as the provider streaming the announcement. The call is recorded from the
// announcement on, as dialled out and named by the number, whether the called
// party then answers or the provider refuses the call; an announcement too
// short to keep is a row of the catalogue saying so, and a call that only rang
// leaves no recording and puts the line down.
#include "app/Program.h"
#include "audio/AudioFileDecoder.h"
#include "records/Catalogue.h"
#include "tests/support/HomeFiles.h"
#include "tests/support/ProgramOnLines.h"
#include "tests/support/SipFarEnds.h"
#include "tests/support/SippProvider.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestWave.h"
#include "tests/support/ToneShare.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr double kAnnouncementHz = 500;
constexpr double kConversationHz = 900;
constexpr double kPhoneHz = 1400;

} // namespace

TEST(SipEarlyMedia, AnAnnouncementBeforeTheAnswerOrARefusalIsRecordedAsDialledOut)
{
    struct Case {
        const char* scenario;
        const char* announcementMs; // how long the provider waits after the 183
        const char* recording;      // the catalogue's word for the recording
        bool conversation;          // the called party answered and spoke
        const char* ending;         // the catalogue's word for the call's end
    };
    const Case cases[] = {
        {"provider-announces-then-answers.xml", "8500", "written", true, "ended"},
        {"provider-announces-then-refuses.xml", "8500", "written", false, "ended"},
        // Shorter than the shortest recording kept, once its first second
        // (never recorded on a call dialled out) is gone.
        {"provider-announces-then-refuses.xml", "4000", "too short", false, "ended"},
        {"provider-rings-then-busy.xml", "0", "", false, "busy"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.scenario) + " " + k.announcementMs);
        TempHome home;
        const QString announcement = home.root() + "/announcement.wav";
        const QString conversation = home.root() + "/conversation.wav";
        const QString phoneSpeech = home.root() + "/phone.wav";
        ASSERT_TRUE(WriteMuLawWave(announcement, SineTone(8000, kAnnouncementHz)));
        ASSERT_TRUE(WriteMuLawWave(conversation, SineTone(8000, kConversationHz)));
        WriteTestWave(phoneSpeech, 8000, 1, SineTone(60000, kPhoneHz));
        SippProvider provider(home.root() + "/sipp", k.scenario,
                              {{"ANNOUNCEMENT_WAV", announcement.toUtf8()},
                               {"ANNOUNCEMENT_MS", k.announcementMs},
                               {"CONVERSATION_WAV", conversation.toUtf8()},
                               {"CONVERSATION_MS", "8500"}});
        ASSERT_TRUE(provider.start()) << provider.output().constData();
        const std::uint16_t listen = FreeUdpPort();
        WriteAll(home.settingsFile(),
                 "[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=5\nSaveFile=" +
                     home.data().toUtf8() +
                     "/waveFiles/\n[Sip]\nListen=127.0.0.1:" + QByteArray::number(listen) +
                     "\nAccount0=sip:alice@127.0.0.1:" + QByteArray::number(provider.port()) +
                     "\nExchange0=1\n[SipPhones]\nUser0=201\nPassword0=pw-201\nLine0=0\n"
                     "Name0=Kitchen\n");
        ProgramOnLines run(home);
        ASSERT_TRUE(run.program->startup.MainWindowLoad());
        BaresipPhone kitchen(home.root() + "/kitchen", phoneSpeech, "201",
                             {listen, "pw-201", false});
        ASSERT_TRUE(kitchen.start()) << kitchen.output().constData();
        const auto said = [&] {
            return JournalLines(home).join("\n").toStdString() + kitchen.output().toStdString() +
                   provider.output().toStdString();
        };
        ASSERT_TRUE(SpinUntil([&] { return kitchen.output().contains("200 OK"); }, 10000))
            << said();

        kitchen.dial(QStringLiteral("sip:5550123@127.0.0.1:%1").arg(listen));
        ASSERT_TRUE(SpinUntil([&] { return !provider.running(); }, 40000)) << said();
        EXPECT_TRUE(provider.waitForSuccess(0)) << said();
        // The line is free again: the call is put down however it ended.
        ASSERT_TRUE(
            SpinUntil([&] { return run.program->core.lineTable.line[0].hCall == 0; }, 10000))
            << said();
        EXPECT_EQ(IniValue(SettingsText(home), "Made", "1"), "5550123") << said();
        Catalogue& catalogue = run.program->callRows->catalogue();
        const auto rows = [&catalogue] { return catalogue.search(CatalogueQuery{}).value(); };
        const QString recording = QString::fromLatin1(k.recording);
        ASSERT_TRUE(SpinUntil(
            [&] {
                return rows().size() == 1 && rows().front().ended.isValid() &&
                       rows().front().recording == recording;
            },
            10000))
            << said() << (rows().empty() ? "" : rows().front().recording.toStdString());
        const CallRow row = rows().front();
        EXPECT_EQ(row.direction, QStringLiteral("out"));
        EXPECT_EQ(row.number, QStringLiteral("5550123"));
        EXPECT_EQ(row.kind, recording.isEmpty() ? QString() : QStringLiteral("O"));
        EXPECT_EQ(row.ending, QString::fromLatin1(k.ending));
        if (recording != QStringLiteral("written")) {
            EXPECT_TRUE(Recordings(home).isEmpty()) << said();
            continue;
        }
        ASSERT_EQ(Recordings(home).size(), 1) << said();
        // The announcement from its second second on (about 7.5 s), and the
        // conversation after it.
        EXPECT_GT(row.seconds, k.conversation ? 14.0 : 6.5) << row.seconds;
        const QString name = Recordings(home).front();
        EXPECT_TRUE(QRegularExpression("^O.*~5550123\\.wav$").match(name).hasMatch())
            << name.toStdString();
        auto decoded = DecodeToPcm8kMono(home.data() + "/waveFiles/" + name);
        ASSERT_TRUE(decoded.ok()) << decoded.result().error().toStdString();
        // What the phone heard before the answer, and the phone itself, mixed.
        EXPECT_GT(BestSecondShare(decoded.value(), kAnnouncementHz), 0.2) << said();
        EXPECT_GT(BestSecondShare(decoded.value(), kPhoneHz), 0.2) << said();
        if (k.conversation) {
            EXPECT_GT(BestSecondShare(decoded.value(), kConversationHz), 0.2) << said();
        }
        // The phone heard the announcement too.
        const QStringList heard = kitchen.heardFiles();
        ASSERT_FALSE(heard.isEmpty()) << said();
        auto phoneHeard = DecodeToPcm8kMono(heard.back());
        ASSERT_TRUE(phoneHeard.ok());
        EXPECT_GT(BestSecondShare(phoneHeard.value(), kAnnouncementHz), 0.4) << said();
    }
}
