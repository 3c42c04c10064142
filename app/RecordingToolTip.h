#pragma once

#include <QString>

struct Core;
class PhoneBook;

// What hovering a recording in the recent and unheard lists tells, in the
// interface language: its kind in words (answered, picked up on an extension,
// dialled), when, the number with its phone book name where there is one, and
// its length. A name that is not a recording's gives itself back; a file that
// is gone or unreadable leaves out the length.
// `sentName`: the name sent with caller identity, as the catalogue keeps it.
QString RecordingToolTip(const Core& core, const PhoneBook& phoneBook, const QString& fileName,
                         const QString& sentName = {});
