#include "base/NumericText.h"

#include <gtest/gtest.h>

TEST(NumericText, LeadingNumberOfAText)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12abc", 12},      {"abc", 0},  {"", 0},  {"195", 195}, {" -3.5x", -3.5}, {"+7", 7},
        {"4100.5", 4100.5}, {".5", 0.5}, {"-", 0}, {"1.", 1},    {"0x10", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NumericValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(NumericText, WholeNumbersRoundHalvesToEven)
{
    EXPECT_EQ(ToWhole32(4100.5), 4100);
    EXPECT_EQ(ToWhole32(4101.5), 4102);
    EXPECT_EQ(ToWhole32(-2.5), -2);
    EXPECT_EQ(ToWhole32(4123.4), 4123);
    EXPECT_EQ(ToWhole32(1e12), 2147483647);
    EXPECT_EQ(ToWhole32(-1e12), -2147483647 - 1);
}

TEST(NumericText, NumbersAreWrittenWithoutPointWhenWhole)
{
    EXPECT_EQ(NumberText(195), "195");
    EXPECT_EQ(NumberText(0), "0");
    EXPECT_EQ(NumberText(-4), "-4");
    EXPECT_EQ(NumberText(4100.5), "4100.5");
}
