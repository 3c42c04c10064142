#pragma once

class QProcess;

// Ends a far end the test started: asked first, so it can say goodbye on the
// network (a BYE, an unregistration), killed when it does not go in time.
void EndProcess(QProcess& process, int graceMs = 3000);
