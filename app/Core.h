#pragma once

#include "app/LineTable.h"
#include "app/TextTable.h"

#include <QString>

class Clock;
class SettingsStore;
class StatusJournal;

// The process-wide state and services every part of the program leans on. The
// windowed program builds one at start-up; tests build one on a fake clock and a
// temporary data folder.
struct Core {
    Clock& clock;
    SettingsStore& settings;
    StatusJournal& journal;
    QString dataFolder; // no trailing slash
    LineTable lineTable;
    TextTable texts;

    QString LoadText(int id) const { return texts.LoadText(id); }
    void LogStatus(const QString& text);
    QString dataFile(const QString& name) const { return dataFolder + u'/' + name; }
};
