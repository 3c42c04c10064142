/*
 * Checks which address phones are told to use and the URL built from it. The computer's addresses
 * are passed in as a list, so the results do not depend on the machine's network.
 */
#include "web/WebAddress.h"

#include <gtest/gtest.h>

TEST(WebAddress, TheConfiguredAddressElseTheFirstIPv4ThatIsNotLoopbackElseLocalhost)
{
    const QList<QHostAddress> computer{QHostAddress("127.0.0.1"), QHostAddress("fe80::1"),
                                       QHostAddress("192.168.1.20"), QHostAddress("10.0.0.5")};
    const struct {
        const char* configured;
        QList<QHostAddress> addresses;
        const char* expected;
    } cases[] = {
        {"192.168.1.30", computer, "192.168.1.30"},
        {" 192.168.1.30 ", computer, "192.168.1.30"},
        {"", computer, "192.168.1.20"},
        {"0.0.0.0", computer, "192.168.1.20"}, // every address: none in particular
        {"::", computer, "192.168.1.20"},
        {"",
         {QHostAddress("127.0.0.1"), QHostAddress("::1"), QHostAddress("fe80::1")},
         "localhost"},
        {"", {}, "localhost"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputerAddressForPhones(QString::fromLatin1(c.configured), c.addresses),
                  QString::fromLatin1(c.expected))
            << c.configured;
}

TEST(WebAddress, TheUrlOfThePages)
{
    EXPECT_EQ(WebPagesUrl("192.168.1.20", 8493), "https://192.168.1.20:8493/");
    EXPECT_EQ(WebPagesUrl("localhost", 9443), "https://localhost:9443/");
    // An IPv6 address needs brackets, or its colons would run into the port's.
    EXPECT_EQ(WebPagesUrl("fd00::20", 8493), "https://[fd00::20]:8493/");
}
