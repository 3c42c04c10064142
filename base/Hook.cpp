#include "base/Hook.h"

#include <cstdio>

namespace {

MissingHookReporter& reporter()
{
    static MissingHookReporter r;
    return r;
}

} // namespace

void SetMissingHookReporter(MissingHookReporter r)
{
    reporter() = std::move(r);
}

void ReportMissingHook(const char* hookName)
{
    if (reporter()) {
        reporter()(hookName);
        return;
    }
    std::fprintf(stderr, "Parlowin: nothing is installed for %s; the call did nothing\n", hookName);
}

std::vector<const char*> HookList::missing() const
{
    std::vector<const char*> names;
    for (const HookBase* hook : m_hooks)
        if (!hook->installed())
            names.push_back(hook->name());
    return names;
}
