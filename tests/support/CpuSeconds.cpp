/*
 * Adds getrusage's whole seconds and microseconds separately: 1 s and 500000 us give 1.5.
 */
#include "tests/support/CpuSeconds.h"

#include <sys/resource.h>

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
