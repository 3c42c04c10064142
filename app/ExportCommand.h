#pragma once

#include <QStringList>
#include <cstdio>

class SettingsStore;

// `parlowin --export FROM TO FOLDER [--remove]`: the recordings of the days FROM
// to TO (yyyy-mm-dd, both included) as MP3 files in FOLDER (made when missing),
// with a CSV of their catalogue rows; with --remove the recordings are then
// removed, once every copy is checked, and leave the record lists. `args` are
// the words after --export. What was done, or why not, goes to `out` / `err`.
// Returns the process's exit status: 0 done, 1 failed, 2 the arguments are wrong.
int RunExportCommand(const QStringList& args, const QString& dataFolder, SettingsStore& settings,
                     std::FILE* out, std::FILE* err);
