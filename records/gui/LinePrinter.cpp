/*
 * Draws a list of strings on a printer, one text line each, and reports each failure as text from
 * the table. PrintLinesTo() obtains the printer and keeps it alive while PrintLines() draws on it.
 */
#include "records/gui/LinePrinter.h"

#include "base/TextTable.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

std::unique_ptr<QPrinter> DefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info);
}

Result PrintLines(const QStringList& lines, QPrinter& printer, const TextTable& texts)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return Result::failure(texts.LoadText(1346));
    const QRect page = painter.viewport();
    const QFontMetrics metrics(painter.font());
    const int step = metrics.lineSpacing();
    int y = 0;
    for (const QString& line : lines) {
        // With a step of 20 and a height of 50, lines go at 0 and 20; the third would reach 60, so
        // it starts a page. The test y > 0 prevents a blank page when a single line is taller than
        // the page.
        if (y > 0 && y + step > page.height()) {
            if (!printer.newPage()) {
                painter.end();
                return Result::failure(texts.LoadText(1347));
            }
            y = 0;
        }
        painter.drawText(QRect(0, y, page.width(), step),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        y += step;
    }
    if (!painter.end())
        return Result::failure(texts.LoadText(1348));
    return {};
}

Result PrintLinesTo(const QStringList& lines, const PrinterFactory& factory, const TextTable& texts)
{
    // An empty factory means the default printer; a factory may also return null.
    const std::unique_ptr<QPrinter> printer = factory ? factory() : DefaultPrinter();
    if (!printer)
        return Result::failure(texts.LoadText(1345));
    return PrintLines(lines, *printer, texts);
}
