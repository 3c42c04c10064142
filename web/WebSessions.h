#pragma once

#include <QByteArray>
#include <cstdint>
#include <map>

class Clock;

// Who has logged in to the web pages: a session is a random token the browser
// keeps in a cookie, and a second random token the pages put into every form
// that changes something (CSRF): a page of another site can make the browser
// send the cookie, but it cannot read our pages, so it never has the second.
//
// A session ends after kIdleMs without a request or kLifetimeMs after the login,
// whichever comes first, and at logout. At most kMaxSessions live at once: a new
// login beyond that ends the session idle longest.
class WebSessions {
public:
    static constexpr std::int64_t kIdleMs = 30LL * 60 * 1000;
    static constexpr std::int64_t kLifetimeMs = 12LL * 60 * 60 * 1000;
    static constexpr int kMaxSessions = 32;
    // Tokens are 32 random bytes, as 64 hex digits.
    static constexpr int kTokenChars = 64;

    explicit WebSessions(const Clock& clock) : m_clock(clock) {}

    struct Opened {
        QByteArray token;
        QByteArray csrf;
    };
    Opened open();
    // The session's CSRF token, or empty when `token` names no live session. A
    // request with a live token keeps the session from going idle.
    QByteArray csrfFor(const QByteArray& token);
    // True when `token` is live and `csrf` is its CSRF token (compared in
    // constant time).
    bool checkChange(const QByteArray& token, const QByteArray& csrf);
    void close(const QByteArray& token);
    int count() const { return static_cast<int>(m_sessions.size()); }

private:
    struct Session {
        QByteArray csrf;
        std::int64_t openedMs = 0;
        std::int64_t lastUsedMs = 0;
    };
    void dropExpired();

    const Clock& m_clock;
    std::map<QByteArray, Session> m_sessions;
};

// Random bytes from the system's generator, as hex; empty when it fails.
QByteArray RandomHexToken(int bytes);
// Equal length and content, in time that does not depend on where they differ.
bool SameSecret(const QByteArray& a, const QByteArray& b);
