#pragma once

#include <functional>
#include <utility>

// Where one subsystem calls into another that the program's assembly joins to it.
// A hook has a name; calling one that nothing was installed in does nothing but
// report its name through the missing-hook reporter, so a forgotten connection
// shows up (tests fail on it) instead of silently dropping the call.
using MissingHookReporter = std::function<void(const char* hookName)>;

// The reporter for the whole process; an empty one restores the default, which
// writes the name to standard error.
void SetMissingHookReporter(MissingHookReporter reporter);
void ReportMissingHook(const char* hookName);

template <typename Signature> class Hook;

template <typename R, typename... Args> class Hook<R(Args...)> {
public:
    explicit Hook(const char* name) : m_name(name) {}

    // Installs `f`; an empty function (or nullptr) uninstalls.
    Hook& operator=(std::function<R(Args...)> f)
    {
        m_function = std::move(f);
        return *this;
    }

    explicit operator bool() const { return bool(m_function); }
    const char* name() const { return m_name; }

    // Results of an uninstalled hook are value-initialised.
    R operator()(Args... args) const
    {
        if (!m_function) {
            ReportMissingHook(m_name);
            return R();
        }
        return m_function(std::forward<Args>(args)...);
    }

private:
    const char* m_name;
    std::function<R(Args...)> m_function;
};
