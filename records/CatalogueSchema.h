#pragma once

#include <QStringList>
#include <vector>

// The catalogue's tables, one step of SQL per version. Step i brings a catalogue
// of version i to version i + 1; the version a file holds is its
// `PRAGMA user_version`, 0 for a file the program has just created. Steps only
// add (tables, columns, indexes), so a catalogue written by a later program
// still opens: the columns this program knows are all there.
namespace catalogueschema {

// The version this program writes.
int CurrentVersion();

// The statements of each step, in order; CurrentVersion() steps in all.
const std::vector<QStringList>& Migrations();

} // namespace catalogueschema
