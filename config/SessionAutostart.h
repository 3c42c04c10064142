#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

// Starting Parlowin with the desktop session: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/parlowin.desktop. The entry itself is the setting,
// so a desktop's own list of startup programs and the Setup window always agree.
namespace sessionautostart {

// Where the entry lives ($HOME/.config when XDG_CONFIG_HOME is unset or empty).
QString entryPath();

// `program` as one argument of an Exec key, quoted and escaped so the desktop
// starts exactly that file whatever characters its path holds.
QString execArgument(const QString& program);

// The entry that starts `program` (an absolute path) at login.
QByteArray entryContent(const QString& program);

// Whether the entry at `path` starts the program with the session: it exists and
// is not switched off (Hidden=true, or X-GNOME-Autostart-enabled=false, as
// desktops write when a user turns a startup program off).
bool isEnabled(const QString& path);

// On: writes the entry for `program` atomically, creating the autostart folder
// when needed. Off: removes the entry; none there is success.
Result set(const QString& path, bool on, const QString& program);

} // namespace sessionautostart
