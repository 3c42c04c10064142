/*
 * Checks the steps that turn settings and SIP text into the program's own data. Parse runs INI
 * text through ParseSettingsFile and SipConfigFromSettings, so a test sees accounts, listen
 * addresses, house phones and problems in one result. Other tests turn caller addresses and key
 * messages into the values a modem would report, and answer SDP offers. These work in memory; the
 * password test instead writes a settings file and a journal in a temporary home and inspects
 * both.
 */
#include "telephony/sip/SipConfig.h"
#include "base/SettingsStore.h"
#include "base/TelephonyService.h"
#include "telephony/sip/SipCallerId.h"
#include "telephony/sip/SipSdp.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

SipConfig Parse(const QByteArray& ini)
{
    return SipConfigFromSettings(ParseSettingsFile(ini));
}

} // namespace

TEST(SipConfig, AccountsListenAddressAndDefaults)
{
    const SipConfig none = Parse("[Config]\nLine=1\n");
    EXPECT_TRUE(none.accounts.empty());
    EXPECT_EQ(none.listenHost, "0.0.0.0");
    EXPECT_EQ(none.listenPort, 5060);

    // The section is spelled [sip] here and [Sip] elsewhere, and both must work. Values are
    // normalised: TCP becomes tcp, a registrar without a scheme gets sip: in front, and the angle
    // brackets and transport parameter are taken off the address. Without a User0 key, the user
    // part of the address, 100, is the login name.
    const SipConfig c = Parse("[sip]\nListen=127.0.0.1:5080\n"
                              "Account2=sip:alice@example.org\nRegistrar2=pbx.example.org:5070\n"
                              "User2=alice-auth\nPassword2= a secret \nTransport2=TCP\n"
                              "Account0=<sip:100@192.168.1.10;transport=udp>\n");
    EXPECT_EQ(c.listenHost, "127.0.0.1");
    EXPECT_EQ(c.listenPort, 5080);
    ASSERT_EQ(c.accounts.size(), 2u);
    // In account order, whatever the order of the keys.
    EXPECT_EQ(c.accounts[0].index, 0);
    EXPECT_EQ(c.accounts[0].user, "100");
    EXPECT_EQ(c.accounts[0].domain, "192.168.1.10");
    EXPECT_EQ(c.accounts[0].authUser, "100");
    EXPECT_EQ(c.accounts[0].transport, "udp");
    EXPECT_TRUE(c.accounts[0].registrar.isEmpty());
    EXPECT_EQ(c.accounts[1].index, 2);
    EXPECT_EQ(c.accounts[1].registrar, "sip:pbx.example.org:5070");
    EXPECT_EQ(c.accounts[1].authUser, "alice-auth");
    // Spaces around a password may belong to it, so they are kept.
    EXPECT_EQ(c.accounts[1].password, " a secret ");
    EXPECT_EQ(c.accounts[1].transport, "tcp");
    EXPECT_TRUE(c.problems.isEmpty());
}

TEST(SipConfig, SettingsThatCannotBeUsedAreNamedWithoutThePassword)
{
    // Port 99999 is over 65535, Account0 lacks the sip: scheme and ws is not an accepted
    // transport, which accounts for the three problems. A bad address costs the whole account, a
    // bad transport only falls back to udp.
    const SipConfig c = Parse("[Sip]\nListen=here:99999\nAccount0=alice@example.org\n"
                              "Password0=hunter2\nAccount1=sip:bob@example.org\nTransport1=ws\n"
                              "Account4=sip:five@example.org\n");
    ASSERT_EQ(c.accounts.size(), 1u); // no fifth account
    EXPECT_EQ(c.accounts[0].user, "bob");
    EXPECT_EQ(c.accounts[0].transport, "udp");
    EXPECT_EQ(c.listenPort, 5060);
    EXPECT_EQ(c.problems.size(), 3);
    // The password belongs to the very account that is refused, and still its value must not
    // appear in a message.
    EXPECT_FALSE(c.problems.join(' ').contains("hunter2"));
}

TEST(SipConfig, ListenAddressForms)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    };
    // Brackets let an IPv6 address hold colons of its own: in [::1]:5071 the port starts after the
    // bracket. Port 0 is accepted, while 65536 is one past the largest.
    const Case cases[] = {
        {"192.168.1.2:5062", true, "192.168.1.2", 5062},
        {"192.168.1.2", true, "192.168.1.2", 5060},
        {":5070", true, "0.0.0.0", 5070},
        {"[::1]:5071", true, "::1", 5071},
        {"[::]", true, "::", 5060},
        {"host:0", true, "host", 0},
        {"host:x", false, "0.0.0.0", 5060},
        {"host:65536", false, "0.0.0.0", 5060},
        {"", false, "0.0.0.0", 5060},
    };
    for (const Case& k : cases) {
        QString host = QStringLiteral("0.0.0.0");
        std::uint16_t port = 5060;
        EXPECT_EQ(SplitListen(k.text, host, port), k.ok) << k.text;
        if (k.ok) {
            EXPECT_EQ(host, k.host) << k.text;
            EXPECT_EQ(port, k.port) << k.text;
        }
    }
}

TEST(SipCallerId, FromTheAddressAsAModemReportsIt)
{
    using namespace tapi;
    struct Case {
        const char* name;
        const char* user;
        const char* host;
        bool privacy;
        const char* number;
        const char* shownName;
        std::uint32_t flags;
    };
    // %2B is decoded to + and escaped quotes in a name are unescaped. Either the host
    // anonymous.invalid or the privacy argument is enough to withhold the caller, which gives
    // UNKNOWN and drops a name that was sent. An empty user without these counts as unavailable,
    // not blocked.
    const Case cases[] = {
        {"\"John Doe\"", "5551234", "example.org", false, "5551234", "John Doe",
         LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME},
        {"", "%2B4930123", "example.org", false, "+4930123", "", LINECALLPARTYID_ADDRESS},
        {"\"Say \\\"hi\\\"\"", "7", "h", false, "7", "Say \"hi\"",
         LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME},
        {"\"Anonymous\"", "anonymous", "anonymous.invalid", false, "UNKNOWN", "",
         LINECALLPARTYID_BLOCKED},
        {"", "5551234", "anonymous.invalid", false, "UNKNOWN", "", LINECALLPARTYID_BLOCKED},
        {"\"John\"", "5551234", "example.org", true, "UNKNOWN", "", LINECALLPARTYID_BLOCKED},
        {"", "", "example.org", false, "UNKNOWN", "", LINECALLPARTYID_UNAVAIL},
    };
    for (const Case& k : cases) {
        const SipCallerId id = SipCallerIdFrom(k.name, k.user, k.host, k.privacy);
        EXPECT_EQ(id.number, k.number) << k.user;
        EXPECT_EQ(id.name, k.shownName) << k.user;
        EXPECT_EQ(id.flags, k.flags) << k.user;
    }
}

TEST(SipCallerId, KeysOfInfoRequests)
{
    struct Case {
        const char* type;
        const char* body;
        char key;
    };
    // A relay body names the key after Signal=, in either letter case and with an optional space;
    // 10 and 11 stand for * and #. A plain dtmf body is the value alone. Key 0 means that no key
    // was found, as for E, 99 or another content type.
    const Case cases[] = {
        {"application/dtmf-relay", "Signal=1\r\nDuration=160\r\n", '1'},
        {"application/dtmf-relay", "Signal= #\r\nDuration=160\r\n", '#'},
        {"application/dtmf-relay", "Signal=10\r\n", '*'},
        {"application/dtmf-relay", "Signal=11\r\n", '#'},
        {"Application/DTMF-Relay", "signal=d\r\n", 'D'},
        {"application/dtmf-relay", "Signal=E\r\n", 0},
        {"application/dtmf-relay", "Duration=160\r\n", 0},
        {"application/dtmf", "5", '5'},
        {"application/dtmf", "11", '#'},
        {"application/dtmf", "99", 0},
        {"text/plain", "Signal=1", 0},
        {"application/dtmf-relay", "", 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(KeyOfInfoBody(k.type, k.body), k.key) << k.type << " " << k.body;
    // The character '0' is a real key and differs from the value 0, which means no key. Codes end
    // at 15, so 16 and -1 give none.
    EXPECT_EQ(KeyOfEventCode(0), '0');
    EXPECT_EQ(KeyOfEventCode(10), '*');
    EXPECT_EQ(KeyOfEventCode(11), '#');
    EXPECT_EQ(KeyOfEventCode(15), 'D');
    EXPECT_EQ(KeyOfEventCode(16), 0);
    EXPECT_EQ(KeyOfEventCode(-1), 0);
}

TEST(SipConfig, APasswordStaysInTheSettingsFileReadableByItsOwnerOnly)
{
    TempHome home;
    const QString journal = home.data() + "/settings.txt";
    {
        SettingsStore store(home.settingsFile(), journal);
        // The first save creates the file, so that setPermissions has something to open up. Saving
        // the password afterwards must then close a file that others can already read.
        store.SaveConfig("Sip", "Account0", "sip:alice@example.org");
        (void)QFile::setPermissions(home.settingsFile(), QFileDevice::ReadOwner |
                                                             QFileDevice::WriteOwner |
                                                             QFileDevice::ReadOther);
        store.SaveConfig("Sip", "Password0", "hunter2");
    }
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                        QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(home.settingsFile()) & others);
    QFile log(journal);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // An ordinary value is journalled as section@key@value. Finding it proves that the journal was
    // written, so the absence of the password means something.
    EXPECT_TRUE(text.contains("Sip@Account0@sip:alice@example.org")) << text.constData();
    EXPECT_FALSE(text.contains("hunter2")) << text.constData();
    // A file made readable to others by hand is closed again when read.
    (void)QFile::setPermissions(home.settingsFile(),
                                QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    SettingsStore again(home.settingsFile(), journal);
    // Tightening the permissions must not cost the stored value, so both are checked on the
    // reopened store.
    EXPECT_EQ(again.ReadSetting("Sip", "Password0"), "hunter2");
    EXPECT_FALSE(QFile::permissions(home.settingsFile()) & others);
}

TEST(SipSdp, TheOfferDecidesTheLawAndTheEvents)
{
    struct Case {
        const char* media;
        int pt;
        bool alaw;
        int televPt;
    };
    // Payload type 0 is mu-law and 8 is A-law by static assignment; -1 means no usable codec, or
    // no telephone events in the last column. Type 97 counts as A-law only through its rtpmap, and
    // the choice keeps the offerer's number.
    const Case cases[] = {
        {"m=audio 4000 RTP/AVP 0 101\r\na=rtpmap:101 telephone-event/8000\r\n", 0, false, 101},
        {"m=audio 4000 RTP/AVP 8\r\n", 8, true, -1},
        // The offerer's order of preference decides.
        {"m=audio 4000 RTP/AVP 8 0 96\r\na=rtpmap:96 telephone-event/8000\r\n", 8, true, 96},
        {"m=audio 4000 RTP/AVP 9\r\n", -1, false, -1},
        // A static payload type is what it is assigned, whatever its rtpmap says;
        // a dynamic one is what its rtpmap names.
        {"m=audio 4000 RTP/AVP 6 0\r\na=rtpmap:6 PCMA/8000\r\n", 0, false, -1},
        {"m=audio 4000 RTP/AVP 8\r\na=rtpmap:8 PCMU/8000\r\n", 8, true, -1},
        {"m=audio 4000 RTP/AVP 97\r\na=rtpmap:97 PCMA/8000\r\n", 97, true, -1},
        {"m=video 4000 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n", -1, false, -1},
    };
    for (const Case& k : cases) {
        SipMediaChoice choice;
        const QByteArray offer = QByteArray("v=0\r\no=far 1 1 IN IP4 127.0.0.1\r\ns=-\r\n"
                                            "c=IN IP4 127.0.0.1\r\nt=0 0\r\n") +
                                 k.media;
        const QByteArray answer = AnswerSipOffer(offer, &choice);
        EXPECT_EQ(choice.pt, k.pt) << k.media;
        EXPECT_EQ(choice.alaw, k.alaw) << k.media;
        EXPECT_EQ(choice.televPt, k.televPt) << k.media;
        if (k.pt >= 0) {
            // 40000 is the port of the answering side. An echoed offer would not match, since a
            // space follows its 4000.
            EXPECT_TRUE(answer.contains("m=audio 40000")) << answer.constData();
        }
    }
    SipMediaChoice none;
    // Bytes that are no session description give an empty answer, and pt is -1 so that no codec
    // looks chosen.
    EXPECT_TRUE(AnswerSipOffer("\x01\x02garbage", &none).isEmpty());
    EXPECT_EQ(none.pt, -1);
}

// Offer and answer keep one media line for each offered one: a line that is
// not ours is turned down with port 0 under its own name, and nothing of it is
// accepted.
TEST(SipSdp, MediaNotOursIsTurnedDownUnderItsOwnName)
{
    const QByteArray head =
        "v=0\r\no=far 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n";
    SipMediaChoice choice;
    QByteArray answer =
        AnswerSipOffer(head + "m=audio 4000 RTP/AVP 0\r\nm=video 4002 RTP/AVP 96\r\n"
                              "a=rtpmap:96 H264/90000\r\n",
                       &choice);
    EXPECT_EQ(choice.pt, 0);
    EXPECT_TRUE(answer.contains("m=audio 40000")) << answer.constData();
    // The space after the 0 makes sure that the port is exactly 0.
    EXPECT_TRUE(answer.contains("m=video 0 ")) << answer.constData();
    EXPECT_FALSE(answer.contains("H264")) << answer.constData();
    // What a fuzzer found: a media name that merely begins like a codec's.
    answer = AnswerSipOffer("m=opuso 20 RTreseed_counter 6P 7 4P4 72 6\r", &choice);
    // choice held pt 0 from the call before, so -1 shows that a refusal overwrites an earlier
    // result.
    EXPECT_EQ(choice.pt, -1);
    EXPECT_TRUE(answer.contains("m=opuso 0 ")) << answer.constData();
    EXPECT_FALSE(answer.contains("rtpmap")) << answer.constData();
}

TEST(SipConfig, ExchangeAccountsAndTheHousePhones)
{
    // Keys belong together by their number, so Line3 goes with User3. User16 is past the index
    // range and is dropped without a problem entry, unlike bad@user and the user without a line.
    const SipConfig c = Parse("[Sip]\nAccount0=sip:100@example.org\nExchange0=1\n"
                              "Account1=sip:200@example.org\n"
                              "PhoneListen=127.0.0.1:5070\n"
                              "[SipPhones]\nUser3=kitchen\nPassword3= pw \nLine3=0\n"
                              "User0=desk\nPassword0=x\nLine0=1\nName0=Front desk\n"
                              "User5=bad@user\nLine5=0\n"
                              "User6=noline\n"
                              "User16=outside-range\nLine16=0\n");
    ASSERT_EQ(c.accounts.size(), 2u);
    EXPECT_TRUE(c.accounts[0].exchange);
    EXPECT_FALSE(c.accounts[1].exchange);
    EXPECT_TRUE(c.phoneListenSet);
    EXPECT_EQ(c.phoneListenHost, "127.0.0.1");
    EXPECT_EQ(c.phoneListenPort, 5070);
    ASSERT_EQ(c.phones.size(), 2u);
    // Phones come out in index order, 0 then 3, so a position in the list is not the index:
    // phones[1] is the one from User3.
    EXPECT_EQ(c.phones[0].index, 0);
    EXPECT_EQ(c.phones[0].name, "Front desk");
    EXPECT_EQ(c.phones[0].line, 1);
    EXPECT_EQ(c.phones[1].user, "kitchen");
    EXPECT_EQ(c.phones[1].password, " pw ");
    EXPECT_EQ(c.phones[1].name, "kitchen"); // no name: the user
    EXPECT_EQ(c.problems.size(), 2);        // the user with "@" and the one without a line

    // An address for the accounts in Listen does not count as setting PhoneListen.
    EXPECT_FALSE(Parse("[Sip]\nListen=127.0.0.1:5080\n").phoneListenSet);
    // Phones from the house's own networks only, unless AnyNetwork says otherwise.
    EXPECT_FALSE(c.phonesAnyNetwork);
    EXPECT_TRUE(Parse("[SipPhones]\nAnyNetwork=1\n").phonesAnyNetwork);
    // The word yes does not switch this on as 1 does, so an unexpected value leaves the
    // restriction in place.
    EXPECT_FALSE(Parse("[SipPhones]\nAnyNetwork=yes\n").phonesAnyNetwork);
}
