#pragma once

#include <QString>

// Where the program keeps its files. The data folder stands in for the folder of
// the executable: Steps.txt, LogFiles, waveFiles, settings.txt, Rings.txt,
// PhoneBook.txt, PhoneBindings.txt, Greeting.wav and 01.wav..04.wav live there.
namespace datafolder {

// $PARLOWIN_HOME when set, else $XDG_DATA_HOME/Parlowin (normally
// ~/.local/share/Parlowin). No trailing slash.
QString path();
// path() + "/" + name.
QString file(const QString& name);
// The per-user settings file: $XDG_CONFIG_HOME/Parlowin/Parlowin.ini (normally
// ~/.config/Parlowin/Parlowin.ini).
QString settingsFile();

} // namespace datafolder
