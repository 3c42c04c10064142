#pragma once

#include <functional>
#include <utility>
#include <vector>

// Where one subsystem calls into another that the program's assembly joins to it.
// A hook has a name; calling one that nothing was installed in does nothing but
// report its name through the missing-hook reporter, so a forgotten connection
// shows up (tests fail on it) instead of silently dropping the call.
using MissingHookReporter = std::function<void(const char* hookName)>;

// The reporter for the whole process; an empty one restores the default, which
// writes the name to standard error.
void SetMissingHookReporter(MissingHookReporter reporter);
void ReportMissingHook(const char* hookName);

class HookBase;

// The hooks of one subsystem's table, each joining it as it is declared, so a
// hook is named once (where it is declared) and every one of them is checked.
// A table holds pointers to its own members: it is neither copied nor moved.
class HookList {
public:
    HookList() = default;
    HookList(const HookList&) = delete;
    HookList& operator=(const HookList&) = delete;

    void add(const HookBase* hook) { m_hooks.push_back(hook); }
    // The names of the hooks nothing is installed in, in declaration order.
    std::vector<const char*> missing() const;
    const std::vector<const HookBase*>& hooks() const { return m_hooks; }

private:
    std::vector<const HookBase*> m_hooks;
};

class HookBase {
public:
    HookBase(HookList& list, const char* name) : m_name(name) { list.add(this); }
    HookBase(const HookBase&) = delete;
    HookBase& operator=(const HookBase&) = delete;
    virtual ~HookBase() = default;

    const char* name() const { return m_name; }
    virtual bool installed() const = 0;

private:
    const char* m_name;
};

template <typename Signature> class Hook;

template <typename R, typename... Args> class Hook<R(Args...)> final : public HookBase {
public:
    Hook(HookList& list, const char* name) : HookBase(list, name) {}

    // Installs `f`; an empty function (or nullptr) uninstalls.
    Hook& operator=(std::function<R(Args...)> f)
    {
        m_function = std::move(f);
        return *this;
    }

    explicit operator bool() const { return bool(m_function); }
    bool installed() const override { return bool(m_function); }
    // What is installed, for a caller that must keep it while the hook may be
    // uninstalled under it.
    std::function<R(Args...)> function() const { return m_function; }

    // Results of an uninstalled hook are value-initialised.
    R operator()(Args... args) const
    {
        if (!m_function) {
            ReportMissingHook(name());
            return R();
        }
        return m_function(std::forward<Args>(args)...);
    }

private:
    std::function<R(Args...)> m_function;
};
