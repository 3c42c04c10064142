#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

struct SimCallRecord;

// The far end's own record of one simulated call, for scripted runs to check what
// a caller heard after the program is gone:
//   call<handle>-line<device>.wav  what the system sent into the call (greeting,
//                                  tones), 8 kHz 16-bit mono PCM RIFF WAVE;
//   call<handle>-line<device>.txt  the call's timeline, one step per line,
//                                  "<ms from the offer or dial> <step>" (the steps
//                                  of SimCallRecord::timeline), CR LF ended.
// Each file is written atomically. A failure names the file and the reason in one
// line.
Result WriteSimHeardRecord(const QString& folder, const SimCallRecord& call);

// The timeline text of `call`, as written to the .txt file.
QByteArray SimHeardTimeline(const SimCallRecord& call);
