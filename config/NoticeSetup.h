#pragma once

#include "base/LineTable.h"

#include <QString>
#include <array>

struct Core;
class SettingsStore;

// The recording notice's part of the setup dialog: the fields of `[Notice]` and
// the lines on which no notice can be played.
struct NoticeFields {
    QString txtNoticeBeep;     // seconds between tones, "0" for none
    QString txtNoticeAnnounce; // a file of the data folder, empty for none
    // Empty, or which selectable lines cannot play and record at once.
    QString lblNoticeLines;
};

// The stored values; `halfDuplex` names the lines whose devices cannot play
// while they record (LineDevCaps::playsWhileRecording false).
NoticeFields LoadNoticeFields(const Core& core, const std::array<bool, kLineCount>& halfDuplex);
// Stores each key whose value differs from the stored one: the tone's interval
// as a whole number of seconds (anything that is not a positive number is 0),
// the announcement's name as typed.
void SaveNoticeFields(SettingsStore& settings, const NoticeFields& fields);
