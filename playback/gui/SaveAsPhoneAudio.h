#pragma once

#include <QString>
#include <functional>

class QWidget;
struct Core;

// "Save as" of the player's pop-up menu and the browse window: the recording in
// the format every phone plays (audio/PhoneAudio.h), under a name a person
// understands, where the person chooses.

// Asks where to save: the proposed path in, the chosen one out (empty:
// cancelled). The default is the desktop's save dialog; tests replace it.
using SaveTargetQuestion = std::function<QString(QWidget* owner, const QString& proposed)>;
SaveTargetQuestion& AskSaveTarget();

// The name proposed for the recording `recordingFileName`: "Message from 5551234
// 2026-12-16 14-03.mp3"; any other file keeps its own name with ".mp3".
QString PhoneAudioNameFor(const Core& core, const QString& recordingFileName,
                          const QString& callerName = {});

// Asks, transcodes and saves; says in a message box when it could not. False
// when nothing was saved.
bool SaveRecordingAsPhoneAudio(QWidget* owner, const Core& core, const QString& recordingPath,
                               const QString& callerName = {});
