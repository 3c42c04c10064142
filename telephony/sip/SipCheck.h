#pragma once

#include "telephony/sip/SipConfig.h"

#include <cstdio>

// The first check of a SIP account (parlowin --sip): each configured account
// registers once, the registrar's answer (or why none came) is printed per
// account, and the registration is taken back. Returns 0 when every account
// with a registrar registered.
int PrintSipCheck(const SipConfig& config, std::FILE* out, int waitMs = 10000);
