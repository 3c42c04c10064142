#pragma once

#include <cstdint>

// Ports on 127.0.0.1 that were free a moment ago, for the servers and far ends
// a test starts; 0 when none could be had.
std::uint16_t FreeTcpPort();
std::uint16_t FreeUdpPort();

// A UDP socket bound to 127.0.0.1 on a port of the kernel's choice, which
// `port` is set to: the far ends a test writes by hand. -1 when none.
int BindLoopbackUdp(std::uint16_t& port);
