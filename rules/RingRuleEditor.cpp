#include "rules/RingRuleEditor.h"

#include "base/AtomicFile.h"
#include "base/MessageBox.h"
#include "base/NumericText.h"
#include "rules/RingRules.h"

#include <QFile>

namespace {

const std::array<QString, 7> kDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The file as it is now; an unreadable file reads as empty, with the reason.
QByteArray ReadRingsFile(const QString& path, QString* error = nullptr)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return file.readAll();
}

void ReportWriteFailure(const QString& reason)
{
    ShowMessage(QStringLiteral("Rings.txt could not be written: ") + reason,
                QStringLiteral("Parlowin"), MessageIcon::Exclamation);
}

QString TimeText(const QString& hours, const QString& minutes)
{
    return QStringLiteral("%1:%2:00")
        .arg(ToWhole32(NumericValue(hours)), 2, 10, QChar(u'0'))
        .arg(ToWhole32(NumericValue(minutes)), 2, 10, QChar(u'0'));
}

} // namespace

bool RingRuleEditor::FieldInRange(Field field, const QString& text)
{
    const double v = NumericValue(text);
    switch (field) {
    case Field::FromHours:
    case Field::ToHours:
        return v >= 0 && v <= 23;
    case Field::FromMinutes:
    case Field::ToMinutes:
        return v >= 0 && v <= 59;
    default:
        return true;
    }
}

QString RingRuleEditor::ListText(const QString& fileLine)
{
    QString text = fileLine.left(kRingRuleHeadLength);
    const QString rest = fileLine.mid(kRingRuleHeadLength);
    for (int d = 0; d < 7; ++d)
        if (rest.contains(QString::number(d + 1)))
            text += u',' + kDayNames[d];
    return text;
}

QString RingRuleEditor::FileLine(const QString& listEntry)
{
    QString line = listEntry.left(kRingRuleHeadLength);
    const QString rest = listEntry.mid(kRingRuleHeadLength);
    for (int d = 0; d < 7; ++d)
        if (rest.contains(kDayNames[d]))
            line += u',' + QString::number(d + 1);
    return line;
}

QString RingRuleEditor::BuildLine(const NewRule& rule)
{
    QString line = rule.rings + u',' + TimeText(rule.fromHours, rule.fromMinutes) + u'-' +
                   TimeText(rule.toHours, rule.toMinutes);
    for (int d = 0; d < 7; ++d)
        if (rule.days[d])
            line += u',' + QString::number(d + 1);
    return line;
}

QString RingRuleEditor::readList(QStringList& list)
{
    list.clear();
    QByteArray content;
    bool exists = false;
    if (const Result read = m_file.Read(content, exists); !read)
        return read.error();
    for (const QString& line : SplitRingLines(content))
        if (!line.isEmpty())
            list << ListText(line);
    return {};
}

void RingRuleEditor::ListRingRules()
{
    if (!QFile::exists(m_path))
        return;
    (void)readList(m_list); // an unreadable file lists nothing, and is not written over
}

QString RingRuleEditor::cmdDeleteEntry(int index)
{
    if (index < 0 || index >= m_list.size())
        return {};
    int at = index;
    if (QFile::exists(m_path) && m_file.MayHaveChanged()) {
        QStringList now;
        if (const QString error = readList(now); !error.isEmpty()) {
            ReportWriteFailure(error);
            return error;
        }
        at = FindSameEntry(m_list, index, now);
        m_list = now;
        if (at < 0)
            return {};
    }
    QStringList remaining = m_list;
    remaining.removeAt(at);
    QStringList lines;
    for (const QString& entry : remaining)
        lines << FileLine(entry);
    const QString error = m_file.Write(JoinRingLines(lines)).error();
    if (!error.isEmpty()) {
        ReportWriteFailure(error);
        return error;
    }
    m_list = remaining;
    return {};
}

RingRuleEditor::AddResult RingRuleEditor::AddRule(const NewRule& rule)
{
    const std::array<std::pair<Field, const QString*>, 4> times{
        std::pair{Field::FromHours, &rule.fromHours},
        std::pair{Field::FromMinutes, &rule.fromMinutes}, std::pair{Field::ToHours, &rule.toHours},
        std::pair{Field::ToMinutes, &rule.toMinutes}};
    for (const auto& [field, text] : times)
        if (text->isEmpty()) {
            ShowMessage(QStringLiteral("Please Input 'HH:MM'"));
            return {AddStatus::EmptyTime, field, {}};
        }
    // The focus check runs when a field is left; a click on OK straight from a
    // field must not let an out-of-range time into the file either.
    for (const auto& [field, text] : times)
        if (!FieldInRange(field, *text))
            return {AddStatus::FieldOutOfRange, field, {}};
    // Without a ring count the head would be one character short and every
    // later field would be read from the wrong place.
    if (rule.rings.isEmpty())
        return {AddStatus::EmptyRings, Field::Rings, {}};

    QString error;
    QByteArray content = ReadRingsFile(m_path, &error);
    if (!error.isEmpty()) {
        ReportWriteFailure(error);
        return {AddStatus::WriteFailed, Field::None, error};
    }
    const RingRuleLoad existing = ReadRingRules(content);
    if (existing.rules + existing.ignoredRules >= kRingRuleCount) {
        // Start-up uses only the first twenty rules; a further one would be kept in
        // the file but never applied.
        ShowMessage(QStringLiteral("Only %1 ring rules can be used").arg(kRingRuleCount));
        return {AddStatus::TooManyRules, Field::None, {}};
    }
    // A last line without its line end (edited by hand) would otherwise run into
    // the new rule.
    if (!content.isEmpty() && !content.endsWith('\n') && !content.endsWith('\r'))
        content += "\r\n";
    content += JoinRingLines({BuildLine(rule)});
    error = WriteFileAtomically(m_path, content).error();
    if (!error.isEmpty()) {
        ReportWriteFailure(error);
        return {AddStatus::WriteFailed, Field::None, error};
    }
    ListRingRules();
    return {};
}
