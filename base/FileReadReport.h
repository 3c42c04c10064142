#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TextTable;

// What one reading of a file of hand-editable lines found: why it could not be
// read, or which lines it skipped, and whether it was read again because someone
// had edited it since the program last read or wrote it.
struct FileReadReport {
    QString file;               // the file's name, without its folder
    QString error;              // why it could not be read; empty when it was
    QList<int> skippedLines;    // 1-based numbers of the lines that were not taken
    bool changedOnDisk = false; // read again before a change, and found edited
};

// The journal's lines for it, in the language of `texts`, none when there is
// nothing to tell. However many lines were skipped, they take one short line:
// their count and the numbers of the first few.
QStringList FileReadEvents(const TextTable& texts, const FileReadReport& report);
