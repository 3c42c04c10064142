#pragma once

#include "base/Result.h"

#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;
class TextTable;

// Makes the printer a print job goes to. The program prints to the desktop's
// default printer; tests make one that writes a PDF file.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;

// The system's default printer, or null when the desktop has none.
std::unique_ptr<QPrinter> DefaultPrinter();

// Prints each entry as one line, in order, from the top of the first page down in
// the printer's default font, starting a new page when one is full; no header,
// footer or page number. A line wider than the page is cut at its right edge
// rather than wrapped, so every printed line is one entry. Ending the document
// sends the job. A failure says why in the interface language of `texts`.
Result PrintLines(const QStringList& lines, QPrinter& printer, const TextTable& texts);

// PrintLines on a printer from `factory`; the failure names what went wrong (no
// printer, or one that refused the job) in the interface language.
Result PrintLinesTo(const QStringList& lines, const PrinterFactory& factory,
                    const TextTable& texts);
