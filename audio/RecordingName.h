#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// The name of a recording file: kind letter + "yyyy-mm-dd~hh-mm-ss" + optional
// "~" and number + ".wav". Every part that lists, plays or copies recordings
// reads names through ParseRecordingName.

// The timestamp piece of a name for a local date and time: "2002-01-31~18-07-05".
QString RecordingTimestamp(const QDateTime& at);

// `callerSuffix` ("" or "~" + number as received or dialled) made safe to stand
// in a file name: separators, control characters and the characters that FAT
// and NTFS volumes refuse become "_", so the name can neither leave the
// recording folder nor be refused. Everything else is kept, so the number stays
// readable. Numbers longer than kMaxNumberChars are cut, to stay well inside
// the 255-byte limit of a file name.
constexpr int kMaxNumberChars = 64;
QString SafeCallerSuffix(const QString& callerSuffix);

// The `copy`-th distinct variant (2, 3, ...) of a name that is already taken:
// "(copy)" ends the number, and a name without a number gets "~(copy)", so the
// name keeps its pattern. copy <= 1 returns the name unchanged.
QString RecordingNameCopy(const QString& name, int copy);

// `name` itself when `taken` says it is free, else the first free copy.
QString FreeRecordingName(const QString& name, const std::function<bool(const QString&)>& taken);

struct RecordingNameParts {
    bool valid = false;
    QChar kind;      // 'A', 'M' or 'O'
    QDateTime start; // local time
    QString number;  // without "~" and without a copy mark
    int copy = 1;    // 2, 3, ... for a name made distinct by RecordingNameCopy
};
RecordingNameParts ParseRecordingName(const QString& fileName);
