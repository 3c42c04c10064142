#include "base/FileReadReport.h"

#include "base/TextTable.h"

namespace {

// Enough to find the first bad lines in an editor; a file of junk has thousands.
constexpr int kLinesNamed = 5;

} // namespace

QStringList FileReadEvents(const TextTable& texts, const FileReadReport& report)
{
    QStringList events;
    if (report.changedOnDisk)
        events << texts.LoadText(1917) + u' ' + report.file;
    if (!report.error.isEmpty())
        events << texts.LoadText(1924) + u' ' + report.file + QStringLiteral(": ") + report.error;
    if (!report.skippedLines.isEmpty()) {
        QStringList numbers;
        for (int n : report.skippedLines.first(
                 std::min<qsizetype>(kLinesNamed, report.skippedLines.size())))
            numbers << QString::number(n);
        if (report.skippedLines.size() > kLinesNamed)
            numbers << QStringLiteral("...");
        events << texts.LoadText(1915) + u' ' + report.file + QStringLiteral(": ") +
                      QString::number(report.skippedLines.size()) + QStringLiteral(" (") +
                      texts.LoadText(1916) + u' ' + numbers.join(QStringLiteral(", ")) + u')';
    }
    return events;
}
