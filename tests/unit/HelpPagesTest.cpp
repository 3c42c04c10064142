#include "base/HelpPage.h"
#include "base/ShippedFiles.h"
#include "base/TextTable.h"
#include "tests/support/TempHome.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

// clang-format off
// Setup and Save; SIP accounts; Messages (mail and notifications); Web access;
// Blocked callers.
const int kWindowWords[] = {
    1009, 1077,
    1950, 1951, 1952, 1953, 1954, 1955, 1956, 1960, 1963,
    1813, 1814, 1817, 1818, 1819, 1820, 1821, 1822, 1823, 1824, 1825, 1826, 1811, 1812, 1827,
    1450, 1255, 1258,
    1426, 1427, 1428, 1429, 1430, 1432, 1980, 1981,
    1928, 1927, 1932, 1933, 1936, 1937, 1938, 1939, 1940, 1944, 1929, 1930, 1931, 1945, 1926,
};
// clang-format on

} // namespace

TEST(HelpPages, EachLanguageHasItsOwnPageCoveringEveryTopic)
{
    struct Case {
        int languageBase;
        const char* page;
        const char* lang;
    };
    for (const Case c : {Case{0, "help/helpen.htm", "lang=\"en\""},
                         Case{1000, "help/helpgb.htm", "lang=\"zh-CN\""},
                         Case{2000, "help/helpbig5.htm", "lang=\"zh-TW\""}}) {
        EXPECT_EQ(HelpPage(c.languageBase), c.page);
        const QString path = shippedfiles::file(HelpPage(c.languageBase));
        ASSERT_FALSE(path.isEmpty()) << c.page;
        const QByteArray bytes = ReadAll(path);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        EXPECT_FALSE(utf8.hasError()) << c.page << " is not UTF-8";
        EXPECT_TRUE(text.contains("<meta charset=\"utf-8\">")) << c.page;
        EXPECT_TRUE(text.contains(c.lang)) << c.page;
        for (const char* topic :
             {"id=\"modem\"", "id=\"calibrate\"", "id=\"greeting\"", "id=\"recordings\"",
              "id=\"sip\"", "id=\"mail\"", "id=\"web\"", "id=\"blocked\"", "id=\"simulated\""})
            EXPECT_TRUE(text.contains(topic)) << c.page << " lacks " << topic;
        // The page speaks of the windows in their own words, in its language:
        // the buttons, fields and choices of SIP accounts, Messages, Web access
        // and Blocked callers.
        for (const int id : kWindowWords) {
            const QString words = QString::fromUtf8(TextTable::Entry(id + c.languageBase));
            EXPECT_TRUE(text.contains(words))
                << c.page << " does not name " << id << " " << words.toStdString();
        }
    }
    EXPECT_EQ(HelpPage(3000), "help/helpen.htm");
}
