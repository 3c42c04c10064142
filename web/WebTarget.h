#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// What a request's target names. Every page and file is one of a fixed set of
// paths; a recording is named by its id (RecordingIds.h) and a journal by its
// day, never by a file name or a path, so no target can reach a file the pages
// do not list. The path is matched as it arrived, before any percent-decoding:
// "%2e%2e", "%2f" or "%00" match no route, and nothing is ever decoded into a
// file name.
enum class WebRoute {
    NotFound,
    TooLong,
    Login,    // GET the form, POST the password
    Logout,   // POST
    List,     // "/": the recordings
    Play,     // "/play/<id>": the player page of one recording
    Audio,    // "/audio/<id>.mp3": the playable form, with byte ranges
    Original, // "/original/<id>.wav": the recording as recorded
    Heard,    // POST "/heard/<id>"
    Delete,   // POST "/delete/<id>"
    Block,    // POST "/block/<id>"
    Days,     // "/journal": the days with a journal
    Journal,  // "/journal/<yyyy-mm-dd>"
    Phones,   // "/phones": the house's phones of an exchange and their registrations
    Style,    // "/style.css"
    Script,   // "/page.js"
    Icon,     // "/favicon.ico": the program's icon, for the browser's tab
};

// Above this a target is refused whole (414), before anything else reads it.
constexpr int kMaxTargetBytes = 2048;

struct WebTarget {
    WebRoute route = WebRoute::NotFound;
    QByteArray id; // Play, Audio, Original, Heard, Delete, Block
    QDate day;     // Journal
};

// `path` is the request target's path, still percent-encoded (QUrl's
// path(QUrl::FullyEncoded)); the query is not part of it.
WebTarget ParseWebTarget(const QByteArray& path);
