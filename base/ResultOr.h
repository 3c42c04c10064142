#pragma once

#include "base/Result.h"

#include <cassert>
#include <optional>
#include <utility>

// A value, or why there is none: what an operation that makes something returns
// instead of a bool with an out-parameter and an error string beside it. Built
// from a value (success) or from a failed Result (the reason), so a function
// reads
//
//     ResultOr<Scenario> LoadScenario(const QString& path)
//     {
//         if (!file.open(...))
//             return Result::failure(...);
//         return scenario;
//     }
//
// and its caller checks `ok()` (or the bool) before taking `value()`.
template <typename T> class [[nodiscard]] ResultOr {
public:
    ResultOr(T value) : m_value(std::move(value)) {}
    // A failure; a successful Result carries no value and must not be passed.
    ResultOr(Result failure) : m_result(std::move(failure)) { assert(!m_result.ok()); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Why there is no value; empty on success.
    const QString& error() const { return m_result.error(); }
    // The outcome without the value, to pass a failure on.
    const Result& result() const { return m_result; }

    // The value; only after ok().
    T& value() &
    {
        assert(ok());
        return *m_value;
    }
    const T& value() const&
    {
        assert(ok());
        return *m_value;
    }
    T&& value() &&
    {
        assert(ok());
        return std::move(*m_value);
    }

private:
    std::optional<T> m_value;
    Result m_result;
};

// For test failure messages.
template <typename T> void PrintTo(const ResultOr<T>& r, std::ostream* os)
{
    PrintTo(r.result(), os);
}
