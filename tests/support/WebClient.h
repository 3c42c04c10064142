#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

// A client of the web pages as a browser speaks to them: libcurl on
// 127.0.0.1, its connection kept between requests, the session cookie kept
// once logged in, the program's own self-signed certificate taken as a person
// takes it after comparing its fingerprint. Every request is bounded in time.
// It blocks: run it beside the event loop that serves (RunBeside).
class WebClient {
public:
    struct Reply {
        long status = 0;    // 0: no answer (refused, cut or timed out)
        QByteArray headers; // as received, lowercase
        QByteArray body;
        double firstByteMs = 0; // from the request to its first byte of answer
        bool has(const QByteArray& headerLine) const { return headers.contains(headerLine); }
    };

    explicit WebClient(int port, int timeoutMs = 20000);
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    Reply get(const QByteArray& path, const QList<QByteArray>& headers = {});
    Reply post(const QByteArray& path, const QByteArray& form,
               const QList<QByteArray>& headers = {});
    // POSTs the password; true when a session cookie came back.
    bool logIn(const QByteArray& password);
    // The page's CSRF token, for a change made from it.
    static QByteArray csrfOf(const QByteArray& page);
    // The next request opens a new connection, as a new visitor does.
    void closeConnection();

    QByteArray cookie; // "name=value" once logged in

private:
    Reply perform(const QByteArray& path, const QByteArray* form, const QList<QByteArray>& headers);

    QByteArray m_base;
    int m_timeoutMs;
    void* m_curl = nullptr;
};

// Runs `work` on a thread of its own while this thread's event loop runs, so a
// blocking client can talk to a server in this thread; returns when it is done.
void RunBeside(const std::function<void()>& work);
