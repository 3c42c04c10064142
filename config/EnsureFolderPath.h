#pragma once

#include "base/Result.h"

#include <QString>

// Creates every missing level of a folder path from the top down: for each "/"
// from left to right, the prefix up to and including it is made when no folder
// exists there. Existing levels, the root among them, are left alone.
//
// Succeeds when the whole path exists afterwards; a failure's error() is the
// first level that could not be created (no permission, a file in the way...).
// Levels created before the failure stay.
Result EnsureFolderPath(const QString& path);
