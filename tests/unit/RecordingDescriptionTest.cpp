#include "audio/RecordingDescription.h"
#include "audio/RecordingWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct NameCase {
    QStringList phoneBook;
    QString sent;
    QString shown;
};

// The person's own name for a number wins over what the network sent, and of
// several phone book entries with the number the last one, as the caller
// identity pop-up names the caller.
TEST(RecordingDescription, OneRuleNamesTheCaller)
{
    const NameCase cases[] = {
        {{}, {}, {}},
        {{}, QStringLiteral("TOM"), QStringLiteral("TOM")},
        {{QStringLiteral("Mum")}, QStringLiteral("JANE DOE"), QStringLiteral("Mum")},
        {{QStringLiteral("Office"), QStringLiteral("Alice")}, {}, QStringLiteral("Alice")},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(ShownCallerName(c.phoneBook, c.sent), c.shown) << c.sent.toStdString();
}

TEST(RecordingDescription, FactsComeFromTheNameAndTheLengthFromTheHeader)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QString name = QStringLiteral("A2002-01-31~18-07-05~5550188.wav");
    QFile file(folder + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 3.5 s of TrueSpeech (1067 bytes a second).
    file.write(MakeRecordingHeader(3735) + QByteArray(3735, '\0'));
    file.close();

    const RecordingDescription d = DescribeRecording(folder, name, [](const QString& number) {
        return number == u"5550188" ? QStringList{QStringLiteral("Tom")} : QStringList{};
    });
    ASSERT_TRUE(d.valid);
    EXPECT_TRUE(d.message());
    EXPECT_EQ(d.kindTextId(), 1904);
    EXPECT_EQ(d.start, QDateTime(QDate(2002, 1, 31), QTime(18, 7, 5)));
    EXPECT_EQ(d.number, "5550188");
    EXPECT_EQ(d.name, "Tom");
    EXPECT_EQ(d.who(QStringLiteral("UNKNOWN")), "Tom (5550188)");
    ASSERT_TRUE(d.lengthMs.has_value());
    EXPECT_EQ(RecordingLengthText(*d.lengthMs), "0:04");

    // Gone from the folder: the facts of its name stay, the length goes.
    ASSERT_TRUE(QFile::remove(folder + name));
    EXPECT_FALSE(DescribeRecording(folder, name).lengthMs.has_value());
    EXPECT_TRUE(DescribeRecording(folder, name).valid);
    EXPECT_FALSE(DescribeRecording(folder, QStringLiteral("notes.wav")).valid);
}

TEST(RecordingDescription, WhoSaysWhatIsKnown)
{
    EXPECT_EQ(CallerWho(QStringLiteral("TOM"), QStringLiteral("555"), QStringLiteral("?")),
              "TOM (555)");
    EXPECT_EQ(CallerWho(QStringLiteral("TOM"), {}, QStringLiteral("?")), "TOM");
    EXPECT_EQ(CallerWho({}, QStringLiteral("555"), QStringLiteral("?")), "555");
    EXPECT_EQ(CallerWho({}, {}, QStringLiteral("?")), "?");
    EXPECT_EQ(RecordingLengthText(187400), "3:07");
    EXPECT_EQ(RecordingLengthText(0), "0:00");
}

} // namespace
