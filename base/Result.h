#pragma once

#include <QString>
#include <ostream>

// The outcome of an operation that can fail: success, or why it failed, in words
// a status line, a message box or standard error can show as they are. The
// compiler insists that a result is looked at: a caller handles it, or drops it
// visibly with `(void)` and a comment that says why dropping it is safe.
//
// Operations of the telephony and audio services keep their "0 or a negative
// code" results, as those services define them, each declared [[nodiscard]].
class [[nodiscard]] Result {
public:
    // Success.
    Result() = default;
    // Failure; an empty reason still fails.
    static Result failure(QString why)
    {
        Result r;
        r.m_failed = true;
        r.m_error = std::move(why);
        return r;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty on success.
    const QString& error() const { return m_error; }

private:
    bool m_failed = false;
    QString m_error;
};

// For test failure messages.
inline void PrintTo(const Result& r, std::ostream* os)
{
    *os << (r.ok() ? std::string("ok") : "failed: " + r.error().toStdString());
}
