#include "rules/RingRuleEditor.h"
#include "rules/RingRules.h"
#include "tests/support/CoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using Field = RingRuleEditor::Field;
using AddStatus = RingRuleEditor::AddStatus;

struct EditorFixture : CoreFixture {
    QString path = home.data() + "/Rings.txt";
    RingRuleEditor editor{path};
    QByteArray file() const { return ReadAll(path); }
};

RingRuleEditor::NewRule Rule(QString rings, QString fh, QString fm, QString th, QString tm,
                             std::array<bool, 7> days = {true, true, true, true, true, true, true})
{
    RingRuleEditor::NewRule r;
    r.rings = rings;
    r.fromHours = fh;
    r.fromMinutes = fm;
    r.toHours = th;
    r.toMinutes = tm;
    r.days = days;
    return r;
}

} // namespace

TEST(RingRuleEditor, AddingARuleWhileTheFileIsMissingCreatesIt)
{
    EditorFixture f;
    RingRules loaded(f.core);
    loaded.LoadRingRules();
    loaded.Install();

    const auto result = f.editor.AddRule(
        Rule("3", "8", "30", "17", "45", {false, true, true, true, true, true, false}));
    EXPECT_EQ(result.status, AddStatus::Added);
    EXPECT_EQ(f.file(), "3,08:30:00-17:45:00,2,3,4,5,6\r\n");
    EXPECT_EQ(f.editor.lstRingEntry(), QStringList{"3,08:30:00-17:45:00,Mon,Tue,Wed,Thu,Fri"});

    // The running program keeps the table it loaded at start-up.
    f.clock.setLocalTime(QDateTime(QDate(2001, 9, 10), QTime(10, 0)));
    f.core.lineTable.ringsToAnswer = 8;
    f.core.hooks.ApplyRingRules();
    EXPECT_EQ(f.core.lineTable.ringsToAnswer, 8);
}

TEST(RingRuleEditor, NewRulesGoAtTheEndOnTheirOwnLine)
{
    EditorFixture f;
    WriteAll(f.path, "1,01:00:00-02:00:00,1"); // last line without its line end
    f.editor.ListRingRules();
    ASSERT_EQ(f.editor.AddRule(Rule("2", "0", "0", "23", "59")).status, AddStatus::Added);
    EXPECT_EQ(f.file(), "1,01:00:00-02:00:00,1\r\n2,00:00:00-23:59:00,1,2,3,4,5,6,7\r\n");
    EXPECT_EQ(f.editor.lstRingEntry().size(), 2);
    EXPECT_EQ(ReadRingRules(f.file()).rules, 2);
}

TEST(RingRuleEditor, TimesAreWrittenWithTwoDigits)
{
    struct Case {
        QString fh, fm, th, tm;
        QString head;
    };
    const Case cases[] = {
        {"7", "5", "9", "0", "4,07:05:00-09:00:00"},
        {"07", "05", "23", "59", "4,07:05:00-23:59:00"},
        {"7.4", "5x", "0", "0", "4,07:05:00-00:00:00"},
        {"ab", "", "1", "1", "4,00:00:00-01:01:00"}, // "" is refused below; kept for the head
    };
    for (const Case& c : cases)
        EXPECT_EQ(RingRuleEditor::BuildLine(Rule("4", c.fh, c.fm, c.th, c.tm, {})), c.head);
    EXPECT_EQ(RingRuleEditor::BuildLine(
                  Rule("4", "1", "2", "3", "4", {true, false, false, false, false, false, true})),
              "4,01:02:00-03:04:00,1,7");
}

TEST(RingRuleEditor, EmptyOrOutOfRangeFieldsAreRefusedWithTheFocusBack)
{
    struct Case {
        const char* what;
        RingRuleEditor::NewRule rule;
        AddStatus status;
        Field focus;
        int boxes;
    };
    const Case cases[] = {
        {"from hours empty", Rule("3", "", "0", "1", "0"), AddStatus::EmptyTime, Field::FromHours,
         1},
        {"from minutes empty", Rule("3", "1", "", "1", "0"), AddStatus::EmptyTime,
         Field::FromMinutes, 1},
        {"to hours empty", Rule("3", "1", "0", "", "0"), AddStatus::EmptyTime, Field::ToHours, 1},
        {"to minutes empty", Rule("3", "1", "0", "1", ""), AddStatus::EmptyTime, Field::ToMinutes,
         1},
        {"hour 24", Rule("3", "24", "0", "1", "0"), AddStatus::FieldOutOfRange, Field::FromHours,
         0},
        {"minute 60", Rule("3", "1", "0", "1", "60"), AddStatus::FieldOutOfRange, Field::ToMinutes,
         0},
        {"negative", Rule("3", "1", "-1", "1", "0"), AddStatus::FieldOutOfRange, Field::FromMinutes,
         0},
        {"rounds up to 24", Rule("3", "1", "0", "23.6", "0"), AddStatus::FieldOutOfRange,
         Field::ToHours, 0},
        {"rings empty", Rule("", "1", "0", "2", "0"), AddStatus::EmptyRings, Field::Rings, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorFixture f;
        const auto result = f.editor.AddRule(c.rule);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.focus, c.focus);
        EXPECT_EQ(static_cast<int>(f.messages.size()), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(f.messages[0].text, "Please Input 'HH:MM'");
            EXPECT_EQ(f.messages[0].title, "Parlowin");
        }
        EXPECT_FALSE(QFile::exists(f.path));
    }
}

TEST(RingRuleEditor, TheFieldCheckJudgesTheNumericValue)
{
    struct Case {
        Field field;
        QString text;
        bool ok;
    };
    const Case cases[] = {
        {Field::FromHours, "0", true},     {Field::FromHours, "23", true},
        {Field::FromHours, "24", false},   {Field::ToHours, "-1", false},
        {Field::ToHours, "ab", true},      {Field::FromMinutes, "59", true},
        {Field::FromMinutes, "60", false}, {Field::ToMinutes, "5x", true},
        {Field::Rings, "99", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RingRuleEditor::FieldInRange(c.field, c.text), c.ok) << c.text.toStdString();
}

TEST(RingRuleEditor, TheListShowsDayNamesAndDeletesWriteDigitsBack)
{
    EditorFixture f;
    WriteAll(f.path, "3,08:30:00-17:45:00,2,3,4,5,6\r\n9,20:00:00-07:00:00,1,7\r\n");
    f.editor.ListRingRules();
    EXPECT_EQ(f.editor.lstRingEntry(), QStringList({"3,08:30:00-17:45:00,Mon,Tue,Wed,Thu,Fri",
                                                    "9,20:00:00-07:00:00,Sun,Sat"}));
    EXPECT_EQ(f.editor.cmdDeleteEntry(0), "");
    EXPECT_EQ(f.file(), "9,20:00:00-07:00:00,1,7\r\n");
    EXPECT_EQ(f.editor.lstRingEntry(), QStringList{"9,20:00:00-07:00:00,Sun,Sat"});
    EXPECT_EQ(f.editor.cmdDeleteEntry(0), "");
    EXPECT_TRUE(QFileInfo::exists(f.path));
    EXPECT_EQ(f.file(), "");
    EXPECT_TRUE(f.editor.lstRingEntry().isEmpty());
}

TEST(RingRuleEditor, DeleteWithoutASelectionDoesNothing)
{
    EditorFixture f;
    WriteAll(f.path, "3,08:30:00-17:45:00,2\n");
    f.editor.ListRingRules();
    EXPECT_EQ(f.editor.cmdDeleteEntry(-1), "");
    EXPECT_EQ(f.editor.cmdDeleteEntry(1), "");
    EXPECT_EQ(f.file(), "3,08:30:00-17:45:00,2\n");
}

TEST(RingRuleEditor, LinesThatAreNotRulesAreListedAndKeptUntilDeleted)
{
    EditorFixture f;
    const QByteArray binary("\x01\xff\x00x", 4);
    WriteAll(f.path, "short\r\n" + binary + "\r\n\r\n1,01:00:00-02:00:00,4\r\n");
    f.editor.ListRingRules();
    ASSERT_EQ(f.editor.lstRingEntry().size(), 3);
    EXPECT_EQ(f.editor.lstRingEntry()[0], "short");
    EXPECT_EQ(f.editor.cmdDeleteEntry(2), "");
    EXPECT_EQ(f.file(), "short\r\n" + binary + "\r\n");
    EXPECT_EQ(f.editor.cmdDeleteEntry(0), "");
    EXPECT_EQ(f.file(), binary + "\r\n");
}

TEST(RingRuleEditor, AMissingFileLeavesTheListAsItIs)
{
    EditorFixture f;
    WriteAll(f.path, "3,08:30:00-17:45:00,2\r\n");
    f.editor.ListRingRules();
    QFile::remove(f.path);
    f.editor.ListRingRules();
    EXPECT_EQ(f.editor.lstRingEntry().size(), 1);
}

TEST(RingRuleEditor, ATwentyFirstRuleIsRefused)
{
    EditorFixture f;
    QByteArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty += "1,01:00:00-02:00:00,1\r\n";
    WriteAll(f.path, "not a rule\r\n" + twenty);
    const auto result = f.editor.AddRule(Rule("3", "1", "0", "2", "0"));
    EXPECT_EQ(result.status, AddStatus::TooManyRules);
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.file(), "not a rule\r\n" + twenty);
}

TEST(RingRuleEditor, AFailedWriteIsReportedAndChangesNothing)
{
    EditorFixture f;
    WriteAll(f.path, "3,08:30:00-17:45:00,2\r\n1,01:00:00-02:00:00,1\r\n");
    f.editor.ListRingRules();
    // A folder in place of the file cannot be replaced by a rename.
    QFile::remove(f.path);
    QDir().mkdir(f.path);
    EXPECT_NE(f.editor.cmdDeleteEntry(0), "");
    EXPECT_EQ(f.editor.lstRingEntry().size(), 2);
    EXPECT_EQ(f.editor.AddRule(Rule("3", "1", "0", "2", "0")).status, AddStatus::WriteFailed);
    EXPECT_EQ(f.messages.size(), 2u);
    EXPECT_EQ(f.editor.lstRingEntry().size(), 2);
    EXPECT_TRUE(QFileInfo(f.path).isDir());
}

TEST(RingRuleEditor, ALineWrittenByHandWhileTheEditorIsOpenIsKept)
{
    EditorFixture f;
    WriteAll(f.path, "3,08:30:00-17:45:00,2\r\n1,01:00:00-02:00:00,1\r\n");
    f.editor.ListRingRules();
    // Another editor saves the file with a rule above the listed ones.
    WriteAll(f.path, "5,12:00:00-13:00:00,4\r\n3,08:30:00-17:45:00,2\r\n1,01:00:00-02:00:00,1\r\n");
    EXPECT_EQ(f.editor.cmdDeleteEntry(0), "");
    EXPECT_EQ(f.file(), "5,12:00:00-13:00:00,4\r\n1,01:00:00-02:00:00,1\r\n");
    EXPECT_EQ(f.editor.lstRingEntry(),
              QStringList({"5,12:00:00-13:00:00,Wed", "1,01:00:00-02:00:00,Sun"}));

    // Deleted by hand meanwhile: nothing else goes.
    WriteAll(f.path, "5,12:00:00-13:00:00,4\r\n");
    EXPECT_EQ(f.editor.cmdDeleteEntry(1), "");
    EXPECT_EQ(f.file(), "5,12:00:00-13:00:00,4\r\n");
    EXPECT_EQ(f.editor.lstRingEntry(), QStringList{"5,12:00:00-13:00:00,Wed"});
}
