/*
 * Drives OnCallerId with a fake telephony service and checks where the caller's identity ends up.
 * A test first puts a call on a line with ring(), which sets the line's call handle and the answer
 * the fake gives for it, and then calls OnCallerId for that line. Results are read back from the
 * journal events, the line table, the settings, the dial-out text and the texts recorded by the
 * pop-up hooks. The last test also passes a CallBlocking object and looks at which calls ring the
 * house's phones.
 */
#include "calls/CallerId.h"

#include "calls/CallBlocking.h"

#include "dialer/PhoneBook.h"
#include "records/NumberRecords.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/RefusingTelephony.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace tapi;

// Answers lineGetCallInfo from a table of calls; an unknown call is refused.
class CallInfoTelephony final : public RefusingTelephony {
public:
    // Keyed by call handle, so a handle that was never given to ring() takes the failure path.
    std::map<std::uint32_t, LineCallInfo> calls;
    std::int32_t lineGetCallInfo(std::uint32_t hCall, LineCallInfo& info) override
    {
        const auto it = calls.find(hCall);
        if (it == calls.end())
            return LINEERR_INVALCALLHANDLE;
        info = it->second;
        return 0;
    }
    // "<hCall> <number> <name>" of each call whose line was asked to ring its
    // house's phones.
    QStringList rungPhones;
    std::int32_t lineRingExtensions(std::uint32_t hCall, const QString& number,
                                    const QString& name) override
    {
        // The two-text form of arg() fills %2 and %3 in one pass, so a percent sign inside a
        // number is never taken for a placeholder.
        rungPhones << QStringLiteral("%1 %2 %3").arg(hCall).arg(number, name);
        return 0;
    }
};

// The base class is built first, so home already exists when the phone book's path is made from
// it. The hooks capture this and core keeps a pointer to tel, so a fixture has to stay where it
// was built.
struct CallerIdFixture : CoreFixture {
    CallInfoTelephony tel;
    PhoneBook book{home.data() + "/PhoneBook.txt"};
    // Clears and shows share one list, so the tests check their order as well as their content.
    QStringList popup; // "clear", "show <line> <number> <name>"
    QString dialOut;

    CallerIdFixture()
    {
        core.telephony = &tel;
        core.hooks.ClearCallerIdPopup = [this] { popup << "clear"; };
        core.hooks.ShowCallerIdPopup = [this](int n, const QString& number, const QString& name) {
            popup << QStringLiteral("show %1 %2 %3").arg(n).arg(number, name);
        };
        core.hooks.PutDialOutNumber = [this](const QString& number) { dialOut = number; };
    }
    // Must come before OnCallerId for the same line: the handle stored on the line is what leads
    // to the entry in the fake's table. Using a line again with a new handle replaces its call.
    void ring(int line, std::uint32_t hCall, std::uint32_t flags, const QString& number,
              const QString& name = {})
    {
        core.lineTable.line[static_cast<std::size_t>(line)].hCall = hCall;
        tel.calls[hCall] = LineCallInfo{0x100, flags, number, name, {}};
    }
    void addToBook(const QString& name, const QString& tele)
    {
        // A failed ASSERT_TRUE leaves only this helper, not the calling test, which then goes on
        // without the entry.
        ASSERT_TRUE(book.AddEntry(name, tele));
        // Loading again after each added entry brings the list in memory in step with the book
        // before a caller is looked up.
        book.LoadPhoneBook();
    }
    QString suffix(int line) const
    {
        return core.lineTable.line[static_cast<std::size_t>(line)].callerSuffix;
    }
};

// The flags say which of the delivered texts count. In "NumberOnly" the name "ignored" is
// delivered without its flag, so "UNKNOWN" is expected in its place.
struct IdentityCase {
    const char* name;
    std::uint32_t flags;
    QString number, callerName;
    QString expectedNumber, expectedName;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// IdentityCase. Failures then print the case's name instead of its raw bytes.
void PrintTo(const IdentityCase& c, std::ostream* os)
{
    *os << c.name;
}

class CallerIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(CallerIdentity, ReachesTheJournalTheFileNameTheSettingsAndThePopup)
{
    const IdentityCase& c = GetParam();
    CallerIdFixture f;
    f.ring(2, 102, c.flags, c.number, c.callerName);
    OnCallerId(f.core, f.book, 2);
    EXPECT_EQ(f.events(), QStringList{"CallerID:" + c.expectedNumber});
    EXPECT_EQ(f.core.lineTable.callerNumber, c.expectedNumber);
    EXPECT_EQ(f.core.lineTable.callerName, c.expectedName);
    EXPECT_EQ(f.suffix(2), "~" + c.expectedNumber);
    EXPECT_EQ(f.suffix(0), "");
    EXPECT_EQ(f.settings.ReadSetting("Config", "Last_CallerID"), c.expectedNumber);
    EXPECT_EQ(ReadNumberRecords(f.settings, "Received"), QStringList{c.expectedNumber});
    EXPECT_EQ(f.dialOut, c.expectedNumber);
    EXPECT_EQ(f.popup, QStringList({"clear", "show 2 " + c.expectedNumber + " " + c.expectedName}));
    EXPECT_FALSE(QFile::exists(f.home.data() + "/settings.txt")) << "no settings journal line";
}

// Number and name are each cut to 2001 bytes of UTF-8, and only between whole characters: 500
// four-byte characters take 2000 bytes and a 501st would need 2004, so it is dropped entirely. A
// NUL ends the text, while control and format characters are removed and the rest is joined up.
// Ordinary spaces survive, which is why "5550123 " keeps its last one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallerIdentity,
    ::testing::Values(
        IdentityCase{"NumberAndName", LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME, "5550123",
                     "Garden Centre", "5550123", "Garden Centre"},
        IdentityCase{"NumberOnly", LINECALLPARTYID_ADDRESS, "5550123", "ignored", "5550123",
                     "UNKNOWN"},
        IdentityCase{"Blocked", LINECALLPARTYID_BLOCKED, "5550123", "", "UNKNOWN", "UNKNOWN"},
        IdentityCase{"OutOfArea", LINECALLPARTYID_OUTOFAREA, "", "", "UNKNOWN", "UNKNOWN"},
        IdentityCase{"Unavailable", LINECALLPARTYID_UNAVAIL, "", "", "UNKNOWN", "UNKNOWN"},
        IdentityCase{"Unknown", LINECALLPARTYID_UNKNOWN, "", "", "UNKNOWN", "UNKNOWN"},
        IdentityCase{"NameWithoutNumber", LINECALLPARTYID_NAME, "", "Tom", "UNKNOWN", "Tom"},
        IdentityCase{"TextEndsAtItsFirstNul", LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME,
                     QString("555") + QChar(0) + "0123", QString("Tom") + QChar(0) + "x", "555",
                     "Tom"},
        IdentityCase{"NumberFillingTheWholeArea", LINECALLPARTYID_ADDRESS, QString(2001, u'9'), "",
                     QString(2001, u'9'), "UNKNOWN"},
        IdentityCase{"NumberLongerThanTheAreaIsCut", LINECALLPARTYID_ADDRESS, QString(2002, u'9'),
                     "", QString(2001, u'9'), "UNKNOWN"},
        // 668 characters of three bytes are 2004 bytes; 667 fill 2001.
        IdentityCase{"LongNameIsCutAndTheNumberKept",
                     LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME, "5550123",
                     QString(668, QChar(0x4E2D)), "5550123", QString(667, QChar(0x4E2D))},
        // 501 characters of four bytes: the cut falls between two of them.
        IdentityCase{"NameCutBetweenWholeCharacters",
                     LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME, "5550123",
                     QString::fromUtf8("\U0001F600").repeated(501), "5550123",
                     QString::fromUtf8("\U0001F600").repeated(500)},
        // What a SIP line's "%0D%0A" or a modem's stray bytes deliver: text only.
        IdentityCase{"LineBreakInTheNumber", LINECALLPARTYID_ADDRESS, "555\r\n0123 \x7f", "",
                     "5550123 ", "UNKNOWN"},
        IdentityCase{"ControlAndFormatCharactersInTheName",
                     LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME,
                     QString::fromUtf8("555\u202E0123\u00850"),
                     QString::fromUtf8("\u202Eeve\u202C\t\u200B\uFEFF\u2066Tom\u2028\u009B"),
                     "55501230", "eveTom"},
        IdentityCase{"ChineseName", LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME, "5550123",
                     QString::fromUtf8("花园中心"), "5550123", QString::fromUtf8("花园中心")}),
    [](const ::testing::TestParamInfo<IdentityCase>& info) {
        // GoogleTest builds the test's name from this, so each case name must be unique and hold
        // only letters, digits or underscores.
        return std::string(info.param.name);
    });

// Spaces around a stored number do not prevent a match. Both matching entries are journaled in
// book order and the last one names the caller in the pop-up, while the line table keeps the name
// the line delivered.
TEST(CallerId, PhoneBookEntryNamesTheCallerAndEveryMatchIsJournaled)
{
    CallerIdFixture f;
    f.addToBook("Green Thumb", "5550123   ");
    f.addToBook("Somebody else", "5550999");
    f.addToBook("Garden Centre Ann", "  5550123");
    f.ring(0, 101, LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME, "5550123", "GARDEN CTR");
    OnCallerId(f.core, f.book, 0);
    EXPECT_EQ(f.events(), QStringList({"CallerID:5550123", "Green Thumb", "Garden Centre Ann"}));
    EXPECT_EQ(f.core.lineTable.callerName, "GARDEN CTR");
    EXPECT_EQ(f.popup.last(), "show 0 5550123 Garden Centre Ann");
}

TEST(CallerId, FailedCallInfoOnlyGreysThePopup)
{
    CallerIdFixture f;
    f.core.lineTable.line[1].hCall = 105; // the service does not know it
    // A value from an earlier call shows that a failed query leaves the line table untouched
    // instead of blanking it.
    f.core.lineTable.callerNumber = "earlier";
    OnCallerId(f.core, f.book, 1);
    EXPECT_EQ(f.popup, QStringList{"clear"});
    EXPECT_TRUE(f.events().isEmpty());
    EXPECT_EQ(f.core.lineTable.callerNumber, "earlier");
    EXPECT_EQ(f.suffix(1), "");
    EXPECT_TRUE(f.settings.ReadSetting("Config", "Last_CallerID", "<none>") == "<none>");
}

TEST(CallerId, SecondCallerIsAddedAfterTheFirst)
{
    CallerIdFixture f;
    f.ring(0, 101, LINECALLPARTYID_ADDRESS, "5550123");
    OnCallerId(f.core, f.book, 0);
    f.ring(3, 104, LINECALLPARTYID_BLOCKED, "");
    OnCallerId(f.core, f.book, 3);
    EXPECT_EQ(ReadNumberRecords(f.settings, "Received"), QStringList({"5550123", "UNKNOWN"}));
    EXPECT_EQ(f.settings.ReadSetting("Config", "Last_CallerID"), "UNKNOWN");
    EXPECT_EQ(f.suffix(0), "~5550123");
    EXPECT_EQ(f.suffix(3), "~UNKNOWN");
    EXPECT_EQ(f.popup,
              QStringList({"clear", "show 0 5550123 UNKNOWN", "clear", "show 3 UNKNOWN UNKNOWN"}));
}

} // namespace

// This test stands outside the unnamed namespace but still sees its fixture and, through the using
// directive there, the tapi constants.
TEST(CallerId, OnlyACallerTheScreeningLetsThroughRingsTheHousesPhones)
{
    CallerIdFixture f;
    f.addToBook("Green Thumb", "5550123");
    CallerLists lists(f.home.data());
    ASSERT_TRUE(lists.Add(CallerLists::List::Blocked, {QStringLiteral("5550666"), {}}).ok());
    CallBlocking blocking(f.core, lists);
    // A blocked caller left to ring rings no phone of the house either.
    f.core.settings.WriteSetting(QStringLiteral("Blocking"), QStringLiteral("Action"),
                                 QStringLiteral("Ring"));
    struct Case {
        std::uint32_t hCall;
        std::uint32_t flags;
        QString number, name;
    };
    const Case cases[] = {
        {101, LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME, "5550123", "GARDEN CTR"},
        {102, LINECALLPARTYID_ADDRESS, "5550666", ""},
        {103, LINECALLPARTYID_ADDRESS | LINECALLPARTYID_NAME, "5550777", "A. CALLER"},
        {104, LINECALLPARTYID_BLOCKED, "", ""},
    };
    for (const Case& c : cases) {
        f.ring(0, c.hCall, c.flags, c.number, c.name);
        OnCallerId(f.core, f.book, 0, &blocking);
    }
    // Call 102 is on the blocked list and must be absent. Call 101 carries the phone book's name,
    // not the delivered "GARDEN CTR". Call 104 withholds its identity but still rings, with empty
    // texts instead of "UNKNOWN", hence the two spaces after its handle.
    EXPECT_EQ(f.tel.rungPhones,
              QStringList({"101 5550123 Green Thumb", "103 5550777 A. CALLER", "104  "}));
}
