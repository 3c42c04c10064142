#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file so that a crash or a full disk leaves either the old or the new
// content, never a torn one: write a temporary file beside it, flush it to disk,
// rename it over the target. Returns an empty string on success, else the reason.
[[nodiscard]] QString WriteFileAtomically(const QString& path, const QByteArray& content);
