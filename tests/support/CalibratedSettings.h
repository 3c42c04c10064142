#pragma once

#include <QByteArray>

class TempHome;

// A settings file for `lines` simulated lines that have already learnt their
// ring cadence, answering after `rings` rings and recording into the home's
// waveFiles folder: a run starts taking calls without a calibration first.
QByteArray CalibratedSettings(const TempHome& home, int lines, int rings = 4);

// Writes the home's settings file: one calibrated line and the web pages on
// 127.0.0.1:`port` with the password `password`.
void WriteCalibratedWebSettings(const TempHome& home, int port, const QString& password);
