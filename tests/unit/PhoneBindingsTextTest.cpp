// The phones' bindings as they are kept across a restart: read back as they
// were written, on another run's monotonic clock, without what no longer holds.
#include "telephony/sip/PhoneBindingsText.h"

#include <gtest/gtest.h>

namespace {

// Phones 0 "201" and 1 "202" this run; "203" is no longer listed.
QByteArray UserOf(int phone)
{
    return phone == 0 ? "201" : phone == 1 ? "202" : phone == 2 ? "203" : "";
}

int PhoneOf(const QByteArray& user)
{
    return user == "201" ? 0 : user == "202" ? 1 : -1;
}

constexpr std::int64_t kWall = 1'800'000'000'000; // a wall-clock instant, ms since 1970

} // namespace

TEST(PhoneBindingsText, RoundTripOnAnotherRunsClock)
{
    const std::vector<PhoneBinding> bound = {
        {0, "sip:phone@10.0.0.5:5062", "10.0.0.5:5062", 1000 + 3600 * 1000},
        {1, "sip:desk@192.168.1.9;transport=udp", "192.168.1.9:5060", 1000 + 60 * 1000},
    };
    const QByteArray text = PhoneBindingsToText(bound, UserOf, {1000, kWall});
    EXPECT_EQ(text, "201\tsip:phone@10.0.0.5:5062\t10.0.0.5:5062\t" +
                        QByteArray::number(kWall + 3600 * 1000) +
                        "\n202\tsip:desk@192.168.1.9;transport=udp\t192.168.1.9:5060\t" +
                        QByteArray::number(kWall + 60 * 1000) + "\n");
    // The next run starts 10 s later on a monotonic clock of its own.
    const std::vector<PhoneBinding> read =
        PhoneBindingsFromText(text, PhoneOf, {500, kWall + 10'000}, 3600);
    ASSERT_EQ(read.size(), 2u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].phone, bound[i].phone);
        EXPECT_EQ(read[i].contact, bound[i].contact);
        EXPECT_EQ(read[i].source, bound[i].source);
    }
    EXPECT_EQ(read[0].expiresAtMs, 500 + 3590 * 1000);
    EXPECT_EQ(read[1].expiresAtMs, 500 + 50 * 1000);
}

TEST(PhoneBindingsText, WhatNoLongerHoldsOrCannotBeReadIsLeftOut)
{
    const QByteArray later = QByteArray::number(kWall + 60'000);
    struct Case {
        const char* what;
        QByteArray line;
        bool kept;
    };
    const Case cases[] = {
        {"a live binding", "201\tsip:a@h\th:5060\t" + later, true},
        {"written on another system", "201\tsip:a@h\th:5060\t" + later + "\r", true},
        {"expired", "201\tsip:a@h\th:5060\t" + QByteArray::number(kWall - 1), false},
        {"expiring now", "201\tsip:a@h\th:5060\t" + QByteArray::number(kWall), false},
        {"a phone no longer listed", "203\tsip:a@h\th:5060\t" + later, false},
        {"an unknown user", "299\tsip:a@h\th:5060\t" + later, false},
        {"a field missing", "201\tsip:a@h\t" + later, false},
        {"a field too many", "201\tsip:a@h\th:5060\t" + later + "\tx", false},
        {"an empty contact", "201\t\th:5060\t" + later, false},
        {"an expiry that is no number", "201\tsip:a@h\th:5060\tsoon", false},
        {"an expiry with trailing bytes", "201\tsip:a@h\th:5060\t" + later + "x", false},
        {"bytes of another file",
         "\x7f"
         "ELF\x02\x01\x01",
         false},
        {"an empty line", "", false},
    };
    for (const Case& k : cases) {
        const std::vector<PhoneBinding> read =
            PhoneBindingsFromText(k.line + "\n", PhoneOf, {0, kWall}, 3600);
        EXPECT_EQ(read.size(), k.kept ? 1u : 0u) << k.what;
    }
    // A damaged line costs no other binding.
    const std::vector<PhoneBinding> read = PhoneBindingsFromText(
        "201\tsip:a@h\th:5060\t" + later + "\n\x01garbage\t\t\n202\tsip:b@h\th:5060\t" + later,
        PhoneOf, {0, kWall}, 3600);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].contact, "sip:b@h");
}

TEST(PhoneBindingsText, AWallClockSetBackCutsTheExpiryToTheLongestAllowed)
{
    const std::vector<PhoneBinding> read = PhoneBindingsFromText(
        "201\tsip:a@h\th:5060\t" + QByteArray::number(kWall + 86'400'000) + "\n", PhoneOf,
        {7, kWall}, 3600);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].expiresAtMs, 7 + 3600 * 1000);
}

TEST(PhoneBindingsText, ABindingWhoseFieldsWouldBreakTheLineIsNotWritten)
{
    const std::vector<PhoneBinding> bound = {
        {0, "sip:a@h\tx", "h:5060", 60'000},
        {5, "sip:a@h", "h:5060", 60'000}, // no phone of this run
        {1, "sip:b@h", "h:5060", 60'000},
    };
    EXPECT_EQ(PhoneBindingsToText(bound, UserOf, {0, kWall}),
              "202\tsip:b@h\th:5060\t" + QByteArray::number(kWall + 60'000) + "\n");
}

TEST(PhoneBindings, RestoredBindingsAreLiveAndKeepTheLimitPerPhone)
{
    PhoneBindings b(BindingLimits{60, 3600, 3600, 2});
    b.restore({{0, "sip:a@h", "h:1", 5000},
               {0, "sip:b@h", "h:1", 5000},
               {0, "sip:a@h", "h:2", 6000}, // named twice: bound once, the later
               {0, "sip:c@h", "h:1", 7000},
               {1, "sip:d@h", "h:1", 4000}});
    const std::vector<PhoneBinding> live = b.live(0, 0);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].contact, "sip:a@h");
    EXPECT_EQ(live[0].source, "h:2");
    EXPECT_EQ(live[1].contact, "sip:c@h");
    EXPECT_EQ(b.live(1, 0).size(), 1u);
    EXPECT_TRUE(b.live(1, 4000).empty());
}
