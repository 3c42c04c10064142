/*
 * Passes typed numbers to ToDialString() and checks both its verdict and the text it leaves for
 * dialling.
 */
#include "dialer/DialNumber.h"

#include <gtest/gtest.h>

TEST(DialNumber, OnlyDialCharactersReachTheLine)
{
    struct Case {
        const char* number;
        DialNumberCheck check;
        const char* digits;
    };
    // Blanks, dashes, dots and brackets are dropped, and the dial letters A to D, P, T and W
    // become capitals. Any other character refuses the whole number instead of being cut out, so
    // "555;ATH" leaves no digits at all. Separators alone count as empty.
    const Case cases[] = {
        {"5550123", DialNumberCheck::Dialable, "5550123"},
        {"  555 0123  ", DialNumberCheck::Dialable, "5550123"},
        {"0,,5550123", DialNumberCheck::Dialable, "0,,5550123"},
        {"+44 20 7946 0000", DialNumberCheck::Dialable, "+442079460000"},
        {"w9p*#abcdT", DialNumberCheck::Dialable, "W9P*#ABCDT"},
        {"", DialNumberCheck::Empty, ""},
        {"   ", DialNumberCheck::Empty, ""},
        {"555;ATH", DialNumberCheck::Refused, ""},
        {"5550123\r\nATZ", DialNumberCheck::Refused, ""},
        {"555-9876", DialNumberCheck::Dialable, "5559876"},
        {"(555) 987-6543", DialNumberCheck::Dialable, "5559876543"},
        {"+1.555.987.6543", DialNumberCheck::Dialable, "+15559876543"},
        {"*72-555#", DialNumberCheck::Dialable, "*72555#"},
        {" - ( ) . ", DialNumberCheck::Empty, ""},
        {"555_0123", DialNumberCheck::Refused, ""},
        {"555/0123", DialNumberCheck::Refused, ""},
        {"E", DialNumberCheck::Refused, ""},
        {"555!", DialNumberCheck::Refused, ""},
        {"<b>5</b>", DialNumberCheck::Refused, ""},
        {"UNKNOWN", DialNumberCheck::Refused, ""},
        {"\xef\xbc\x95\xef\xbc\x95", DialNumberCheck::Refused, ""}, // full-width digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Filled beforehand so that a refused or empty number passes only if the function clears
        // what was there.
        QString digits = "stale";
        EXPECT_EQ(ToDialString(QString::fromUtf8(c.number), digits), c.check);
        EXPECT_EQ(digits, QString::fromLatin1(c.digits));
    }
}
