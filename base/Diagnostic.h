#pragma once

#include <QString>

// Writes "Parlowin: " + text as one line on standard error, at once. For faults
// the program works around (a damaged settings file, a journal file that cannot
// be opened): the user may never look, so each is written once, not per attempt.
void WriteDiagnostic(const QString& text);
