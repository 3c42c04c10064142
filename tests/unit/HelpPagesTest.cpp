#include "base/HelpPage.h"
#include "base/ShippedFiles.h"
#include "tests/support/TempHome.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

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
        const QString path = ShippedFiles::file(HelpPage(c.languageBase));
        ASSERT_FALSE(path.isEmpty()) << c.page;
        const QByteArray bytes = ReadAll(path);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        EXPECT_FALSE(utf8.hasError()) << c.page << " is not UTF-8";
        EXPECT_TRUE(text.contains("<meta charset=\"utf-8\">")) << c.page;
        EXPECT_TRUE(text.contains(c.lang)) << c.page;
        for (const char* topic : {"id=\"modem\"", "id=\"calibrate\"", "id=\"greeting\"",
                                  "id=\"recordings\"", "id=\"simulated\""})
            EXPECT_TRUE(text.contains(topic)) << c.page << " lacks " << topic;
    }
    EXPECT_EQ(HelpPage(3000), "help/helpen.htm");
}
