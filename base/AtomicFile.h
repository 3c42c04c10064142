#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

class QFileDevice;
class QSaveFile;

// Replaces a file so that a crash or a full disk leaves either the old or the new
// content, never a torn one: write a temporary file beside it, flush it to disk,
// rename it over the target.
Result WriteFileAtomically(const QString& path, const QByteArray& content);
// The same for a file that is its owner's alone (where the house's phones are
// reached, secrets): readable and writable by the owner only from its first byte
// on, whatever the umask or the old file's mode.
Result WritePrivateFileAtomically(const QString& path, const QByteArray& content);

// Writes out what `file` still buffers and waits for the disk; a failure (and
// why) when any of it could not be written. Call before commit().
Result FlushSaveFile(QSaveFile& file);

// Why an operation on `file` failed, in the system's own words ("No space left
// on device"): the file's error text when it has one, else the text of
// `systemError` (an errno value saved right after the failing call). Qt says
// "Unknown error" for a failure it did not see itself (fdatasync, a commit after
// an earlier write error), and that tells the user nothing.
QString FileErrorReason(const QFileDevice& file, int systemError);
// The system's text for an errno value.
QString SystemErrorText(int systemError);
