// baresip as the house's phones of an exchange line, registered at the
// program's own registrar, with the line's stack on 127.0.0.1 and a provider
// that writes its messages by hand: a phone dials out through the account with
// its password, and a phone that dials another phone's user rings that phone
// without the provider or the line taking part.
#include "base/TelephonyService.h"
#include "telephony/sip/SipLines.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RawSip.h"
#include "tests/support/SipFarEnds.h"
#include "tests/support/SipLineFixture.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestWave.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tapi;

namespace {

struct HousePhones {
    TestApplication app;
    TempHome home;
    // Quiet each phone speaks into its calls.
    QString speech = [this] {
        const QString path = home.root() + "/speech.wav";
        WriteTestWave(path, 8000, 1, std::vector<std::int16_t>(8000 * 20, 0));
        return path;
    }();
    SipLineFixture f{"sip:100@127.0.0.1:{far}\nExchange0=1\n[SipPhones]\n"
                     "User0=201\nPassword0=pw-201\nLine0=0\nName0=Kitchen\n"
                     "User1=202\nPassword1=pw-202\nLine1=0\nName1=Hall\n"
                     "User2=203\nPassword2=pw-203\nLine2=0\nName2=Study"};
    BaresipPhone kitchen{home.root() + "/kitchen", speech, "201", {f.port(), "pw-201", false}};
    BaresipPhone hall{home.root() + "/hall", speech, "202", {f.port(), "pw-202", false}};
    BaresipPhone study{home.root() + "/study", speech, "203", {f.port(), "pw-203", false}};

    // The line's time and the phones' output both move on.
    bool pumpUntil(const std::function<bool()>& done, int ms)
    {
        return f.pumpUntil(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            ms);
    }
    bool started(bool withStudy = false)
    {
        return kitchen.start() && hall.start() && (!withStudy || study.start()) &&
               pumpUntil(
                   [&] {
                       return kitchen.output().contains("200 OK") &&
                              hall.output().contains("200 OK") &&
                              (!withStudy || study.output().contains("200 OK"));
                   },
                   10000);
    }
};

} // namespace

TEST(SipExchangePhones, APhoneDialsOutThroughTheAccountAndAnotherPhoneByItsUser)
{
    HousePhones x;
    ASSERT_TRUE(x.started()) << x.kitchen.output().constData() << x.hall.output().constData();

    // Another phone's user: that phone rings and answers; nothing goes out.
    x.kitchen.dial(QStringLiteral("sip:202@127.0.0.1:%1").arg(x.f.port()));
    EXPECT_TRUE(x.pumpUntil([&] { return x.hall.output().contains("Call established"); }, 5000))
        << x.hall.output().constData() << x.kitchen.output().constData();
    EXPECT_TRUE(x.f.far.receiveMatching("INVITE", 300).isEmpty());
    EXPECT_EQ(x.f.find(LINE_CALLSTATE, LINECALLSTATE_DIALING), nullptr);
    // The BYE closes the called phone's session; baresip says "terminated" only
    // of a call that lasted a second or more.
    x.kitchen.type("b");
    EXPECT_TRUE(x.pumpUntil(
        [&] { return x.hall.output().contains("session closed: Connection reset by peer"); }, 5000))
        << x.hall.output().constData();

    // Any other number goes out through the account, its credentials checked.
    x.kitchen.dial(QStringLiteral("sip:5550123@127.0.0.1:%1").arg(x.f.port()));
    x.pumpUntil([] { return false; }, 1000);
    const QByteArray out = x.f.far.receiveMatching("INVITE", 2000);
    ASSERT_FALSE(out.isEmpty()) << x.kitchen.output().constData();
    EXPECT_TRUE(
        out.startsWith("INVITE sip:5550123@127.0.0.1:" + QByteArray::number(x.f.far.port())))
        << out.constData();
    EXPECT_TRUE(SipHeader(out, "From").contains("sip:100@")) << out.constData();
    EXPECT_NE(x.f.find(LINE_CALLSTATE, LINECALLSTATE_DIALING), nullptr);
}

TEST(SipExchangePhones, ACallFromTheProviderRingsOnlyThePhonesNotInACallOfTheirOwn)
{
    HousePhones x;
    ASSERT_TRUE(x.started(true)) << x.kitchen.output().constData() << x.study.output().constData();
    // The kitchen talks to the hall: neither takes the line.
    x.kitchen.dial(QStringLiteral("sip:202@127.0.0.1:%1").arg(x.f.port()));
    ASSERT_TRUE(x.pumpUntil([&] { return x.kitchen.output().contains("Call established"); }, 5000))
        << x.kitchen.output().constData() << x.hall.output().constData();
    const qsizetype kitchenSoFar = x.kitchen.output().size();
    const qsizetype hallSoFar = x.hall.output().size();

    x.f.invite("busy-phones", "<sip:5551234@127.0.0.1>");
    ASSERT_TRUE(x.pumpUntil([&] { return x.f.rings() == 1; }, 3000));
    const std::uint32_t hCall = x.f.find(LINE_CALLSTATE, LINECALLSTATE_OFFERING)->device;
    ASSERT_EQ(x.f.lines->lineRingExtensions(hCall, "5551234", {}), 0);
    EXPECT_TRUE(x.pumpUntil([&] { return x.study.output().contains("5551234"); }, 5000))
        << x.study.output().constData();
    // Neither phone of the house call is offered a second one, the caller's
    // phone no more than the called.
    x.pumpUntil([] { return false; }, 500);
    EXPECT_FALSE(x.kitchen.output().mid(kitchenSoFar).contains("5551234"))
        << x.kitchen.output().mid(kitchenSoFar).constData();
    EXPECT_FALSE(x.hall.output().mid(hallSoFar).contains("5551234"))
        << x.hall.output().mid(hallSoFar).constData();
    // The line itself is taken now: the provider's next call is busy.
    x.f.invite("no-line-free", "<sip:5559876@127.0.0.1>");
    EXPECT_FALSE(x.f.far.receiveMatching("SIP/2.0 486", 3000).isEmpty());
    EXPECT_FALSE(x.study.output().contains("5559876")) << x.study.output().constData();
}
