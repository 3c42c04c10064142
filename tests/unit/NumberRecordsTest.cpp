#include "records/NumberRecords.h"
#include "tests/support/CoreFixture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

using Keys = std::map<int, QString>; // key -> stored value; absent keys are not stored

Keys Stored(const SettingsStore& s, const QString& section)
{
    Keys out;
    for (int k = 1; k <= 12; ++k) {
        const QString v = s.ReadSetting(section, QString::number(k), "<missing>");
        if (v != "<missing>")
            out[k] = v;
    }
    return out;
}

Keys Numbered(int from, int to, const QString& prefix = "555")
{
    Keys out;
    for (int k = from; k <= to; ++k)
        out[k] = prefix + QString::number(k);
    return out;
}

struct AddCase {
    const char* name;
    Keys before;
    QString number;
    Keys after;
};

void PrintTo(const AddCase& c, std::ostream* os)
{
    *os << c.name;
}

class NumberRecordAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(NumberRecordAdd, LeavesTheKeysAsTheSlotsSay)
{
    const AddCase& c = GetParam();
    for (const QString section : {"Made", "Received"}) {
        CoreFixture f;
        for (const auto& [k, v] : c.before)
            f.settings.WriteSetting(section, QString::number(k), v);
        if (section == "Made")
            AddMadeNumber(f.settings, c.number);
        else
            AddReceivedNumber(f.settings, c.number);
        EXPECT_EQ(Stored(f.settings, section), c.after) << section.toStdString();
        // The other list is not touched and nothing reaches the settings journal.
        EXPECT_TRUE(Stored(f.settings, section == "Made" ? "Received" : "Made").empty());
        EXPECT_FALSE(QFile::exists(f.home.data() + "/settings.txt"));
    }
}

Keys With(Keys keys, int k, const QString& v)
{
    keys[k] = v;
    return keys;
}

Keys Shifted()
{
    Keys out;
    for (int k = 1; k <= 9; ++k)
        out[k] = "555" + QString::number(k + 1);
    out[10] = "5559999";
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberRecordAdd,
    ::testing::Values(
        AddCase{"FirstNumberGoesToKey1", {}, "5550123", {{1, "5550123"}}},
        AddCase{"TenthNumberGoesToKey10", Numbered(1, 9), "5559999",
                With(Numbered(1, 9), 10, "5559999")},
        AddCase{"EleventhShiftsByOneAndDropsKey1", Numbered(1, 10), "5559999", Shifted()},
        AddCase{"GapAtKey3IsFilledAndKey4Kept",
                With(Numbered(1, 2), 4, "5554"),
                "5559999",
                {{1, "5551"}, {2, "5552"}, {3, "5559999"}, {4, "5554"}}},
        AddCase{"SameNumberAgainIsAddedAgain",
                {{1, "5550123"}, {2, "5550123"}},
                "5550123",
                {{1, "5550123"}, {2, "5550123"}, {3, "5550123"}}},
        AddCase{"UnknownCallerIsANumberLikeAnyOther", {}, "UNKNOWN", {{1, "UNKNOWN"}}},
        AddCase{"NumberIsStoredExactlyAsGiven", {}, "12345          ", {{1, "12345          "}}},
        AddCase{"KeysPastTenAreNeitherReadNorWritten", With(Numbered(1, 10), 11, "x"), "5559999",
                With(Shifted(), 11, "x")}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

TEST(NumberRecords, ThreeDiallingsOfOneNumberAreThreeRecords)
{
    CoreFixture f;
    for (int i = 0; i < 3; ++i)
        AddMadeNumber(f.settings, "5550123");
    EXPECT_EQ(ReadNumberRecords(f.settings, "Made"),
              QStringList({"5550123", "5550123", "5550123"}));
}

TEST(NumberRecords, ListsShowOldestFirstWithoutGaps)
{
    CoreFixture f;
    f.settings.WriteSetting("Received", "2", "5552");
    f.settings.WriteSetting("Received", "5", "5555");
    f.settings.WriteSetting("Received", "10", "55510");
    EXPECT_EQ(ReadNumberRecords(f.settings, "Received"), QStringList({"5552", "5555", "55510"}));
    EXPECT_TRUE(ReadNumberRecords(f.settings, "Made").isEmpty());
}

TEST(NumberRecords, TwelveNumbersKeepTheLastTenInOrder)
{
    CoreFixture f;
    QStringList expected;
    for (int i = 1; i <= 12; ++i) {
        AddReceivedNumber(f.settings, "555" + QString::number(i));
        expected << "555" + QString::number(i);
    }
    EXPECT_EQ(ReadNumberRecords(f.settings, "Received"), expected.mid(2));
}

} // namespace
