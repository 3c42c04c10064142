#pragma once

#include "base/ResultOr.h"

#include <QString>
#include <cstdint>

// Bytes an ordinary writer may still put on the file system that holds `folder`
// (statvfs: blocks available to unprivileged users times the fragment size). A
// folder that does not exist yet is measured at its nearest existing parent,
// where it would be made.
ResultOr<std::int64_t> FreeBytesOf(const QString& folder);

// The bytes the files directly inside `folder` take (the recordings of the
// recording folder); 0 for a folder that does not exist.
std::int64_t FolderFileBytes(const QString& folder);
