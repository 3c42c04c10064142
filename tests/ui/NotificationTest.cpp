// Desktop notifications of new recordings, against a stand-in notification
// service on a private session bus (its own dbus-daemon): what is notified, and
// that the Play and Call back actions reach the right recording and number.
#include "app/Program.h"
#include "app/gui/DesktopNotifier.h"
#include "audio/RecordingWriter.h"
#include "base/MessageBox.h"
#include "base/SettingsStore.h"
#include "dialer/PhoneBook.h"
#include "records/RecordLists.h"
#include "tests/support/DefaultLines.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeMediaPlayer.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/StandInNotifications.h"
#include "tests/support/TempHome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// A whole program over a temporary home, a fake clock and a fake media player, with message boxes
// collected in messages instead of shown. A test calls join() before record(): a signal sent
// before the connection is made reaches no notifier.
struct NotifiedProgram {
    NotifiedProgram()
        : program(clock, home.data(), home.settingsFile(), DefaultLines(clock), {},
                  std::make_unique<FakeMediaPlayer>(clock)),
          device(static_cast<FakeMediaPlayer&>(*program.mediaPlayer))
    {
        SetMessagePresenter([this](const MessageRequest& r) { messages.push_back(r); });
        folder = home.data() + "/waveFiles/";
        QDir().mkpath(folder);
        program.core.lineTable.saveFolder = folder;
        // The number is the one in kMessage, so its notification can name ALICE SMITH.
        WriteAll(home.data() + "/PhoneBook.txt",
                 SerializePhoneBook({PhoneBookEntry::make("ALICE SMITH", "5551234")}));
        program.phoneBook.LoadPhoneBook();
    }
    // The presenter set in the constructor captures this, so it is replaced before messages goes
    // away.
    ~NotifiedProgram() { SetMessagePresenter({}); }

    void join(DesktopNotifier& notifier)
    {
        QObject::connect(program.messages.get(), &Messages::notify, &notifier,
                         &DesktopNotifier::notify);
        // Play finds its recording by file name, while Call back uses only the number.
        notifier.onPlay = [this](const NewRecording& r) { (void)program.playRecording(r.name); };
        notifier.onCallBack = [this](const NewRecording& r) { program.callBack(r.number); };
    }
    void record(const QString& name, int line)
    {
        // Seven seconds of TrueSpeech behind a recording's own header.
        WriteAll(folder + name, MakeRecordingHeader(1067 * 7) + QByteArray(1067 * 7, '\0'));
        // The fake player is told the length by full path in milliseconds, to agree with the seven
        // seconds written above.
        device.files[folder + name] = 7000;
        program.recording->lists.AddRecording(name, line);
    }

    // Members are built in this order: program needs home and clock, and device refers to the
    // player that program owns.
    TempHome home;
    FakeClock clock{QDateTime(QDate(2001, 9, 6), QTime(10, 0))};
    Program program;
    FakeMediaPlayer& device;
    QString folder;
    std::vector<MessageRequest> messages;
};

const QString kMessage = QStringLiteral("A2001-09-06~10-00-00~5551234.wav");
const QString kPickedUp = QStringLiteral("M2001-09-06~10-05-00~5550000.wav");

TEST(Notifications, EachNewMessageIsNotifiedAndItsActionsPlayItAndCallBack)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    StandInNotifications service;
    ASSERT_TRUE(service.serveOn(bus.connect(QStringLiteral("standin"))));

    NotifiedProgram p;
    DesktopNotifier notifier(p.program.core, bus.connect(QStringLiteral("program")));
    p.join(notifier);
    p.record(kMessage, 0);
    // Only messages by default: the picked-up call is not notified.
    p.record(kPickedUp, 1);
    ASSERT_TRUE(SpinUntil([&] { return service.calls.size() == 1; }, 5000));
    // The condition never holds, so this waits 200 ms in which an unwanted second notification
    // could still arrive.
    SpinUntil([] { return false; }, 200);
    ASSERT_EQ(service.calls.size(), 1u);
    const auto& call = service.calls[0];
    EXPECT_EQ(call.appName, "Parlowin");
    EXPECT_EQ(call.summary, "New message from ALICE SMITH (5551234)");
    EXPECT_TRUE(call.body.startsWith("Line: 0 · 10:00:00")) << call.body.toStdString();
    EXPECT_TRUE(call.body.endsWith("Length: 7 s")) << call.body.toStdString();
    EXPECT_EQ(call.actions, QStringList({"play", "Play", "call-back", "Call back"}));

    // Play: that recording plays and is heard.
    EXPECT_TRUE(p.program.recording->lists.lstUnread().contains(kMessage));
    // The signal names its notification by id: 1 is the only one shown so far, and 99 further down
    // belongs to none.
    emit service.ActionInvoked(1, QStringLiteral("play"));
    ASSERT_TRUE(SpinUntil([&] { return p.device.trace.contains("play"); }, 5000))
        << p.device.trace.toStdString();
    EXPECT_TRUE(p.device.trace.contains(kMessage)) << p.device.trace.toStdString();
    EXPECT_FALSE(p.program.recording->lists.lstUnread().contains(kMessage));
    EXPECT_TRUE(p.program.recording->lists.lstLastTen().contains(kMessage));

    emit service.ActionInvoked(1, QStringLiteral("call-back"));
    ASSERT_TRUE(SpinUntil([&] { return p.program.dialOut.txtDialOut == "5551234"; }, 5000));
    // An action of a notification that is not ours does nothing.
    emit service.ActionInvoked(99, QStringLiteral("play"));
    SpinUntil([] { return false; }, 200);
    EXPECT_TRUE(p.messages.empty());
}

// One bus and one service serve all three cases. Each case gets its own program, with the setting
// written before the notifier is built and before anything is recorded.
TEST(Notifications, TheSettingChoosesWhatIsNotified)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    StandInNotifications service;
    ASSERT_TRUE(service.serveOn(bus.connect(QStringLiteral("standin"))));
    struct Case {
        const char* what;
        std::size_t expected;
    } cases[] = {{"messages", 1}, {"all", 2}, {"none", 0}};
    for (const Case& c : cases) {
        // The service outlives the cases: without this, "all" would add its 2 calls to the 1 left
        // by "messages" and count 3.
        service.calls.clear();
        NotifiedProgram p;
        p.program.settings.WriteSetting("Notify", "What", c.what);
        DesktopNotifier notifier(p.program.core, bus.connect(QStringLiteral("program")));
        p.join(notifier);
        p.record(kMessage, 0);
        p.record(kPickedUp, 1);
        // With 0 expected the condition can never hold, so "none" waits out the full three
        // seconds. The others stop at their count, and the next wait leaves time for a surplus
        // call.
        SpinUntil([&] { return service.calls.size() >= c.expected && c.expected > 0; }, 3000);
        SpinUntil([] { return false; }, 200);
        EXPECT_EQ(service.calls.size(), c.expected) << c.what;
        if (c.expected == 2) {
            // 5550000 is not in the phone book, so the number stands alone.
            EXPECT_EQ(service.calls[1].summary, "New recording from 5550000");
        }
        // Qt keeps a named connection until it is told to drop it, and the next case uses the same
        // name again.
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }
}

// Without a notification service: no error box, nothing else happens.
TEST(Notifications, WithoutAServiceNothingComplains)
{
    // The bus runs, but no notification service is registered on it.
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    NotifiedProgram p;
    DesktopNotifier notifier(p.program.core, bus.connect(QStringLiteral("program")));
    p.join(notifier);
    p.record(kMessage, 0);
    SpinUntil([] { return false; }, 500);
    EXPECT_TRUE(p.messages.empty());
    // No bus was ever connected under this name, so this notifier has no connection at all. It is
    // not joined either, so notify is called directly.
    DesktopNotifier offline(p.program.core, QDBusConnection(QStringLiteral("no bus")));
    offline.notify(p.program.messages->describe(kMessage, 0));
    EXPECT_TRUE(p.messages.empty());
}

} // namespace
