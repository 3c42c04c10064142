#pragma once

#include <QByteArray>

// The scenario lines that declare `lines` simulated voice lines, 0 upwards,
// named as the calibrated settings name them.
QByteArray SimulatedDevices(int lines);
