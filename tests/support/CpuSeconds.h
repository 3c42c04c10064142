#pragma once

// The processor time this process has used so far, user and system together, in
// seconds: the difference over a stretch is what that stretch cost.
double CpuSeconds();
