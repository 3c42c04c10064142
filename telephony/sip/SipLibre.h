#pragma once

// libre's and librem's headers as C++ includes them: they assume the C
// integer types are already declared, and C's own boolean.
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>

// Without this libre declares its own _Bool, which clang refuses in C++.
#define HAVE_STDBOOL_H 1
#include <re.h>
// re_dbg.h wants the name and level of the module that includes it.
#define DEBUG_MODULE "parlowin-sip"
#define DEBUG_LEVEL 3
#include <re_dbg.h>
#include <rem.h>
