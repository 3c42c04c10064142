#pragma once

#include "tests/support/TempHome.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

// What a run of the program leaves in its temporary home, read the same way
// whether the program ran in this process or as its own.

// Every journal line of LogFiles/*.txt, oldest file first, each without its time
// of day ("Line0Ring...").
QStringList JournalLines(const TempHome& home);
// The recording folder the tests' settings choose: <data>/waveFiles.
QString RecordingFolder(const TempHome& home);
// Names of the finished recordings (*.wav) in the recording folder, sorted.
QStringList Recordings(const TempHome& home);
// Every file anywhere under the home whose name ends in `suffix`, as paths.
QStringList FilesEndingWith(const TempHome& home, const QString& suffix);
// Where scenarios of the tests keep the far end's records ("heard folder=heard").
QString HeardFolder(const TempHome& home);
QString SettingsText(const TempHome& home);

// The text of a settings value in the INI text (section and key as written), or
// an empty text.
QString IniValue(const QString& iniText, const QString& section, const QString& key);

// The far end's record of one call (SimHeardRecord.h), read back.
struct HeardCall {
    QString base;                                  // path without .wav/.txt
    std::vector<std::pair<qint64, QString>> steps; // ms from the offer, step
    std::vector<std::int16_t> pcm;                 // what it heard, 8 kHz mono

    // Milliseconds of the first step equal to `what`, or -1.
    qint64 at(const QString& what) const;
    // Milliseconds of the last step starting with `prefix`, or -1.
    qint64 lastStartingWith(const QString& prefix) const;
};

// Every call record in `folder`, in handle order.
std::vector<HeardCall> ReadHeardCalls(const QString& folder);
