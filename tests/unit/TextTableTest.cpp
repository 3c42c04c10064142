#include "base/TextTable.h"

#include <gtest/gtest.h>

namespace {

QString text(int fullId)
{
    return QString::fromUtf8(TextTable::Entry(fullId));
}

int leadingSpaces(const QString& s)
{
    int n = 0;
    while (n < s.size() && s[n] == u' ')
        ++n;
    return n;
}

int trailingSpaces(const QString& s)
{
    int n = 0;
    while (n < s.size() && s[s.size() - 1 - n] == u' ')
        ++n;
    return n;
}

std::vector<int> englishIds()
{
    std::vector<int> ids;
    for (int id = 1000; id < 2000; ++id)
        if (TextTable::Entry(id))
            ids.push_back(id);
    return ids;
}

} // namespace

TEST(TextTable, EveryEnglishIdHasBothTranslations)
{
    const auto ids = englishIds();
    ASSERT_GE(ids.size(), 90u); // through 1106, the recording status texts
    for (int id : ids) {
        for (int block : {1000, 2000}) {
            const char* raw = TextTable::Entry(id + block);
            ASSERT_NE(raw, nullptr) << "missing " << id + block;
            const QString t = QString::fromUtf8(raw);
            EXPECT_FALSE(t.trimmed().isEmpty()) << id + block;
            // Stored as valid UTF-8: a round trip gives the same bytes.
            EXPECT_EQ(t.toUtf8(), QByteArray(raw)) << id + block;
            // A translation, not a copy of the English text.
            EXPECT_NE(t, text(id)) << id + block;
            EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](QChar c) {
                return c.unicode() > 0x2000;
            })) << id + block;
        }
    }
}

TEST(TextTable, NoTranslationWithoutAnEnglishText)
{
    for (int id = 2000; id < 4000; ++id)
        if (TextTable::Entry(id)) {
            EXPECT_NE(TextTable::Entry(1000 + id % 1000), nullptr) << id;
        }
}

TEST(TextTable, TranslationsKeepSpacesAndFullWidthMarks)
{
    const QChar marks[] = {QChar(0x3001), QChar(0xFF1A), QChar(0xFF1F)};
    for (int id : englishIds()) {
        const QString en = text(id);
        for (int block : {1000, 2000}) {
            const QString t = text(id + block);
            EXPECT_EQ(leadingSpaces(t), leadingSpaces(en)) << id + block;
            EXPECT_EQ(trailingSpaces(t), trailingSpaces(en)) << id + block;
            for (QChar m : marks)
                EXPECT_EQ(t.count(m), en.count(m))
                    << id + block << " U+" << std::hex << int(m.unicode());
        }
    }
}

TEST(TextTable, TheTextsWithExactSpacingInEveryLanguage)
{
    for (int block : {0, 1000, 2000}) {
        SCOPED_TRACE(block);
        for (int id : {1052, 1053}) {
            const QString t = text(id + block);
            EXPECT_TRUE(t.startsWith(QStringLiteral("    %1\u3001").arg(id - 1051)))
                << t.toStdString();
        }
        EXPECT_TRUE(text(1071 + block).endsWith(QChar(0xFF1A)));
        EXPECT_TRUE(text(1087 + block).endsWith(QStringLiteral(" \uFF1F")));
        EXPECT_TRUE(text(1088 + block).endsWith(QStringLiteral(" \uFF1F")));
        EXPECT_EQ(leadingSpaces(text(1081 + block)), 13);
        EXPECT_EQ(trailingSpaces(text(1081 + block)), 12);
        EXPECT_EQ(trailingSpaces(text(1059 + block)), 1);
        EXPECT_TRUE(text(1054 + block).contains(QStringLiteral("  ")));
    }
    EXPECT_TRUE(text(1054).contains(QStringLiteral("conversation.  In")));
}

TEST(TextTable, LoadTextFollowsTheLanguageBase)
{
    struct Case {
        int base;
        int id;
        const char* expected;
    };
    const Case cases[] = {
        {0, 1014, "Exit"},
        {0, 1004, "Parlowin(Phone Recorder)"},
        {1000, 1004, "Parlowin(电话录音)"},
        {2000, 1014, "離開"},
        {2000, 1021, "線路0已就緒"},
        {1000, 1063, "已挂断"},
        {0, 1104, "Recording not saved:"},
        {1000, 1104, "录音未保存:"},
        {2000, 1104, "錄音未儲存:"},
        {0, 1105, "Recording recovered:"},
        {1000, 1105, "录音已恢复:"},
        {2000, 1105, "錄音已復原:"},
        {0, 1106, "Already recording, a second start ignored:"},
        {1000, 1106, "已在录音，忽略再次开始:"},
        {2000, 1106, "已在錄音，忽略再次開始:"},
    };
    for (const Case& c : cases) {
        TextTable table;
        table.setLanguageBase(c.base);
        EXPECT_EQ(table.LoadText(c.id), QString::fromUtf8(c.expected)) << c.base << " " << c.id;
        EXPECT_EQ(table.LoadText(c.id), text(c.id + c.base));
    }
}

TEST(TextTable, AnIdOutsideTheTableGivesEnglishOrNothing)
{
    TextTable table;
    table.setLanguageBase(1000);
    EXPECT_EQ(table.LoadText(1001), QString());
    EXPECT_EQ(table.LoadText(5000), QString());
}
