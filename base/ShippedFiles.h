#pragma once

#include <QString>

// Files that ship with the program rather than belong to the user: the help
// pages, the demonstration scenarios and their sounds. They are found beside an
// installed executable (<prefix>/share/parlowin) or, when run from the build
// tree, in the source folder.
namespace shippedfiles {

// The full path of a shipped file given relative to the shipped folder, for
// example "help/helpen.htm" or "demo/demo.scn"; empty when no copy exists.
QString file(const QString& relative);

} // namespace shippedfiles
