/*
 * Builds one device line for each number from 0; zero or less gives empty text.
 */
#include "tests/support/SimulatedDevices.h"

QByteArray SimulatedDevices(int lines)
{
    QByteArray s;
    for (int n = 0; n < lines; ++n)
        s += "device " + QByteArray::number(n) + " name=\"Simulated voice line " +
             QByteArray::number(n) + "\" modes=12\n";
    return s;
}
