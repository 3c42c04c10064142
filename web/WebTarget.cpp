/*
 * Maps a path to a route in three steps: the fixed paths by exact match, then the recording paths
 * by prefix and suffix, then the journal of a day. Whatever fits none of them, or fits with a bad
 * id or date, keeps the NotFound that WebTarget starts with.
 */
#include "web/WebTarget.h"

#include "web/RecordingIds.h"

#include <array>

namespace {

struct Prefixed {
    const char* prefix;
    const char* suffix;
    WebRoute route;
};
constexpr std::array kIdRoutes{
    Prefixed{"/play/", "", WebRoute::Play},
    Prefixed{"/audio/", ".mp3", WebRoute::Audio},
    Prefixed{"/original/", ".wav", WebRoute::Original},
    Prefixed{"/heard/", "", WebRoute::Heard},
    Prefixed{"/delete/", "", WebRoute::Delete},
    Prefixed{"/block/", "", WebRoute::Block},
};

struct Fixed {
    const char* path;
    WebRoute route;
};
// clang-format off
constexpr std::array kFixedRoutes{
    Fixed{"/", WebRoute::List},
    Fixed{"/login", WebRoute::Login},
    Fixed{"/logout", WebRoute::Logout},
    Fixed{"/journal", WebRoute::Days},
    Fixed{"/phones", WebRoute::Phones},
    Fixed{"/style.css", WebRoute::Style},
    Fixed{"/page.js", WebRoute::Script},
    Fixed{"/favicon.ico", WebRoute::Icon},
};
// clang-format on

} // namespace

WebTarget ParseWebTarget(const QByteArray& path)
{
    WebTarget target;
    if (path.size() > kMaxTargetBytes) {
        target.route = WebRoute::TooLong;
        return target;
    }
    for (const Fixed& f : kFixedRoutes)
        if (path == f.path) {
            target.route = f.route;
            return target;
        }
    for (const Prefixed& p : kIdRoutes) {
        // An empty suffix fits every path, so those rows are chosen by their prefix alone.
        if (!path.startsWith(p.prefix) || !path.endsWith(p.suffix))
            continue;
        const auto start = static_cast<qsizetype>(qstrlen(p.prefix));
        const auto end = path.size() - static_cast<qsizetype>(qstrlen(p.suffix));
        // "/audio/.mp3" has start 7 and end 7, which gives an empty id.
        const QByteArray id = end > start ? path.mid(start, end - start) : QByteArray();
        if (IsRecordingId(id)) {
            target.route = p.route;
            target.id = id;
        }
        // No prefix here begins another, so once a row fits no later one can, and a bad id ends
        // the search as NotFound.
        return target;
    }
    static const QByteArray journal = "/journal/";
    // Ten characters are the length of yyyy-mm-dd. The length alone isn't enough:
    // "/journal/2023-02-30" passes here, but isValid turns it down.
    if (path.startsWith(journal) && path.size() == journal.size() + 10) {
        const QDate day =
            QDate::fromString(QString::fromLatin1(path.mid(journal.size())), Qt::ISODate);
        if (day.isValid()) {
            target.route = WebRoute::Journal;
            target.day = day;
        }
    }
    return target;
}
