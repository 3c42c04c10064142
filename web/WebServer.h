#pragma once

#include "audio/RecordingDescription.h"
#include "base/Result.h"
#include "web/HttpRequest.h"
#include "web/HttpResponse.h"
#include "web/LoginLimiter.h"
#include "web/PlayableAudio.h"
#include "web/RecordingIds.h"
#include "web/WebSearch.h"
#include "web/WebSessions.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <map>

class Away;

class Clock;
class PhoneBook;
class RecordLists;
class WebConnection;
class WebListener;
struct Core;
struct WebTarget;

// The recordings and the journal on the local network, over HTTPS, behind the
// password of the settings section "Web". Runs in the program's event loop; the
// record lists it shows and changes are the main window's own, so a change made
// on either side shows on the other at once.
//
// WebListener takes the connections and WebConnection reads their requests;
// the answers are written by HttpResponse. Every page but the login page needs a session, every
// change its CSRF token too; recordings are named by ids (RecordingIds.h).
class WebServer : public QObject {
public:
    struct Host {
        Core& core; // texts, the recording folder, the data folder, BlockCaller
        RecordLists& lists;
        const PhoneBook& phoneBook;
        std::function<QString()> passwordHash; // read at each login
        QString language = QStringLiteral("en");
        RecordingCallOf callOf = {}; // the catalogue's facts of a recording
        // The catalogue's search; without it, or when it fails, the list
        // page's search looks only through the record lists.
        RecordingSearch searchRecordings = {};
        // "Keep": the recording is kept whatever the retention rules say, or no
        // longer; false when the catalogue cannot note it.
        std::function<bool(const QString& fileName, bool kept)> keepRecording = {};
        // The free space and what the recordings take, as the main window shows it.
        std::function<QString()> diskSpace = {};
        // Away, shown on the list page and switched from it; none: not shown.
        Away* away = nullptr;
    };
    // Requests' bodies above this are refused (a login form is a few dozen bytes).
    static constexpr int kMaxBodyBytes = 4096;
    static constexpr const char* kSessionCookie = "__Host-parlowin";

    WebServer(Host host, Clock& clock, QObject* parent = nullptr);
    ~WebServer() override;

    // Listens on `address`:`port` (0: any free port) with the data folder's
    // certificate, made first when there is none.
    Result start(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_port; }

private:
    void handleRequest(WebConnection& connection, const HttpRequest& request);
    HttpResponse answer(const HttpRequest& request, const WebTarget& target,
                        WebConnection& connection, bool& later);
    // The password's key stretching takes a noticeable moment of CPU: it runs on
    // a worker thread and the answer goes out when it is done.
    void login(const HttpRequest& request, WebConnection& connection);
    void loggedIn(QPointer<WebConnection> connection, const QString& address,
                  const QByteArray& oldToken, bool right);
    HttpResponse change(const WebTarget& target, const QByteArray& token,
                        const HttpRequest& request);
    HttpResponse original(const QString& fileName);
    void sendAudio(WebConnection& connection, const QString& fileName, const QByteArray& range,
                   bool head);
    void send(WebConnection* connection, HttpResponse response, bool head);
    QString recordingPath(const QString& fileName) const;
    // A recording by its id: an entry of the lists, else one the search showed
    // whose file is still in the recording folder.
    std::optional<ListedRecording> findRecording(const QByteArray& id) const;

    Host m_host;
    Clock& m_clock;
    WebSessions m_sessions;
    LoginLimiter m_limiter;
    PlayableAudio m_audio;
    QThreadPool m_logins; // one at a time: a flood of logins queues up

    QPointer<WebListener> m_listener;
    quint16 m_port = 0;
    // The line of each recording made while the program runs; the file name
    // does not hold it.
    std::map<QString, int> m_lines;
    FoundRecordings m_found;
};
