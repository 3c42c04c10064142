#pragma once

#include <QByteArray>
#include <QString>

// The demonstration's audio files in the sources (demo/), which the tests, the
// soak and the kill test play as the far ends of their calls.

// The path of the file `name` in demo/.
QString DemoFile(const char* name);

// The same path quoted, as a scenario's file= takes it.
QByteArray ScenarioDemoFile(const char* name);
