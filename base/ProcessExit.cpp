#include "base/ProcessExit.h"

#include <cstdio>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARLOWIN_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PARLOWIN_LEAK_CHECKED 1
#endif
#ifdef PARLOWIN_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

void ExitSkippingLibraryTeardown(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef PARLOWIN_LEAK_CHECKED
    // The leak check normally runs at exit, which _exit skips; it ends the
    // process itself when it finds one.
    __lsan_do_leak_check();
#endif
    _exit(code);
}
