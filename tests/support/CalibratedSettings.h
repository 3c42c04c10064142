#pragma once

#include <QByteArray>

class TempHome;

// A settings file for `lines` simulated lines that have already learnt their
// ring cadence, answering after `rings` rings and recording into the home's
// waveFiles folder: a run starts taking calls without a calibration first.
QByteArray CalibratedSettings(const TempHome& home, int lines, int rings = 4);
