#include "web/WebConnection.h"

#include <QSslSocket>
#include <limits>

WebConnection::WebConnection(QSslSocket* socket, Clock& clock, Handler handler)
    : QObject(socket), m_socket(socket), m_clock(clock), m_handler(std::move(handler)),
      m_waitingSinceMs(clock.nowMs())
{
    deadline(kHandshakeMs);
    m_end = m_clock.singleShot(kMaxConnectionMs, [this] { close(); });
    connect(socket, &QSslSocket::encrypted, this, [this] {
        m_state = State::Waiting;
        deadline(kHeadMs);
        serve();
    });
    connect(socket, &QIODevice::readyRead, this, [this] { arrived(); });
    connect(socket, &QSslSocket::encryptedBytesWritten, this, [this] { sent(); });
    // A handshake that failed leaves nothing to wait for.
    connect(socket, &QAbstractSocket::errorOccurred, this, [this] {
        if (m_state == State::Handshake)
            close();
    });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
}

bool WebConnection::open() const
{
    return m_socket->state() != QAbstractSocket::UnconnectedState;
}

void WebConnection::close()
{
    m_deadline.cancel();
    m_socket->abort();
}

void WebConnection::deadline(int ms)
{
    m_deadline = m_clock.singleShot(ms, [this] { close(); });
}

void WebConnection::arrived()
{
    const QByteArray bytes = m_socket->readAll();
    m_receivedBytes += bytes.size();
    if (m_receivedBytes > kMaxConnectionBytes) {
        close();
        return;
    }
    if (m_state == State::Closing)
        return; // what comes after the last answer is dropped
    m_reader.append(bytes);
    serve();
}

void WebConnection::serve()
{
    if (m_serving)
        return; // answered from inside the handler: the loop below goes on
    m_serving = true;
    while (m_state == State::Waiting || m_state == State::Reading) {
        using Status = HttpRequestReader::Status;
        const Status status = m_reader.status();
        if (status == Status::Nothing)
            break;
        if (status == Status::Partial) {
            if (m_state == State::Waiting) {
                m_state = State::Reading;
                // The first request's time runs from the handshake.
                if (m_afterAnswer)
                    deadline(kHeadMs);
            }
            break;
        }
        if (status != Status::Whole) {
            refuse(status == Status::HeadTooLarge  ? 431
                   : status == Status::Unsupported ? 501
                                                   : 400);
            break;
        }
        HttpRequest request = m_reader.take();
        request.remoteAddress = m_socket->peerAddress().toString();
        m_closeAfterAnswer = !request.keepsConnection();
        m_state = State::Answering;
        m_deadline.cancel();
        m_handler(*this, request);
    }
    m_serving = false;
}

void WebConnection::refuse(int status)
{
    m_state = State::Answering;
    m_closeAfterAnswer = true;
    HttpResponse r = TextResponse(status, "text/plain",
                                  status == 431   ? "Request head too large\n"
                                  : status == 501 ? "Not implemented\n"
                                                  : "Bad request\n");
    AddSafetyHeaders(r);
    answer(std::move(r), false);
}

void WebConnection::answer(HttpResponse response, bool head)
{
    if (m_state != State::Answering || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_closeAfterAnswer)
        response.set("Connection", "close");
    m_state = State::Sending;
    m_socket->write(FormatHttpResponse(response, head));
    sent();
}

void WebConnection::sent()
{
    // The time to wait for the next request runs from when the client has the
    // answer: a long recording on a slow network takes its time to go out.
    if (m_state != State::Sending || m_socket->bytesToWrite() > 0 ||
        m_socket->encryptedBytesToWrite() > 0)
        return;
    if (m_closeAfterAnswer) {
        finish();
        return;
    }
    m_state = State::Waiting;
    m_afterAnswer = true;
    m_waitingSinceMs = m_clock.nowMs();
    deadline(kIdleMs);
    serve();
}

void WebConnection::finish()
{
    m_state = State::Closing;
    m_reader = {};
    // The first to go when a new connection needs the slot.
    m_waitingSinceMs = std::numeric_limits<std::int64_t>::min();
    m_deadline = m_clock.singleShot(kLingerMs, [this] {
        m_socket->disconnectFromHost();
        // A client that reads nothing keeps the answer unsent: it goes too.
        deadline(kIdleMs);
    });
}
