#pragma once

#include <QString>
#include <functional>

class QObject;

// Opens `folder` in the desktop's file manager through xdg-open, which tries
// the desktop's own opener and then whatever is set for folders. `none` runs
// when nothing could open it: xdg-open is missing or finds no program (both
// common on a server or in a bare window manager). xdg-open may wait for the
// file manager it started, so the answer comes later, on the UI thread. The
// answer is the running xdg-open, which deletes itself once it has ended (null
// when there is none), to be watched, not touched.
QObject* OpenInFileManager(const QString& folder, std::function<void()> none);
