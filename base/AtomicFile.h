#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

class QSaveFile;

// Replaces a file so that a crash or a full disk leaves either the old or the new
// content, never a torn one: write a temporary file beside it, flush it to disk,
// rename it over the target.
Result WriteFileAtomically(const QString& path, const QByteArray& content);

// Writes out what `file` still buffers and waits for the disk; false (with the
// file's error set) when any of it could not be written. Call before commit().
bool FlushSaveFile(QSaveFile& file);
