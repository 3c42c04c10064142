#pragma once

#include "base/Clock.h"
#include "web/HttpRequest.h"
#include "web/HttpResponse.h"

#include <QObject>
#include <cstdint>
#include <functional>

class QSslSocket;

// One TLS connection of the pages, from its handshake to its close. It hands
// out one request at a time and reads the next only once the last is answered,
// so answers go out in the order the requests came, also when one (a login, a
// recording still transcoding) is answered later.
//
// A client that does not send holds nothing for long: the handshake has
// kHandshakeMs, the first request's head kHeadMs from the handshake, and after
// an answer has gone out the connection waits kIdleMs for the next request to
// begin and then kHeadMs for the whole of it. While a request is being
// answered, and its answer sent, no such limit runs. A connection takes at most kMaxConnectionBytes
// (a browser's requests are a few hundred bytes each; it opens a new connection when one is closed)
// and lives kMaxConnectionMs at most.
class WebConnection : public QObject {
public:
    static constexpr int kHandshakeMs = 10'000;
    static constexpr int kHeadMs = 5'000;
    static constexpr int kIdleMs = 5'000;
    static constexpr qint64 kMaxConnectionBytes = 1024 * 1024;
    static constexpr int kMaxConnectionMs = 10 * 60 * 1000;
    // After the last answer the client's further bytes are read and dropped
    // this long before the close, so the answer is not lost to a reset.
    static constexpr int kLingerMs = 1'000;

    using Handler = std::function<void(WebConnection&, const HttpRequest&)>;

    // Made for `socket` as it is accepted, before its handshake; it becomes the
    // socket's child and ends with it.
    WebConnection(QSslSocket* socket, Clock& clock, Handler handler);

    // The answer to the request handed out last.
    void answer(HttpResponse response, bool head);
    // True while a request is being answered or its answer sent.
    bool answering() const { return m_state == State::Answering || m_state == State::Sending; }
    // Since when it has waited for a request (or closes): the listener closes
    // the connection that waited longest when all slots are taken.
    std::int64_t waitingSinceMs() const { return m_waitingSinceMs; }
    // Not yet closed (a closed one may wait to be deleted).
    bool open() const;
    void close();

private:
    enum class State { Handshake, Waiting, Reading, Answering, Sending, Closing };

    void arrived();
    void serve();
    void sent();
    void refuse(int status);
    void finish();
    void deadline(int ms);

    QSslSocket* m_socket;
    Clock& m_clock;
    Handler m_handler;
    HttpRequestReader m_reader;
    State m_state = State::Handshake;
    bool m_afterAnswer = false; // waiting for a later request, not the first
    bool m_closeAfterAnswer = false;
    bool m_serving = false;
    qint64 m_receivedBytes = 0;
    std::int64_t m_waitingSinceMs = 0;
    OneShot m_deadline;
    OneShot m_end;
};
