#pragma once

// libre's and librem's headers as C++ includes them: they assume the C
// integer types are already declared.
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>

#include <re.h>
#include <rem.h>
